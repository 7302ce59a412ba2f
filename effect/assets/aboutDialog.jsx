// The About box of the $Fx$ effect, run by the host's script engine.
(function () {
    var dialog = new Window("dialog", "About $FX$");
    dialog.orientation = "column";
    dialog.alignChildren = ["center", "top"];
    dialog.margins = 18;
    dialog.spacing = 8;

    // The picture travels as a binary string, which ScriptUI takes as an image.
    try {
        dialog.add("image", undefined, "$FXI$");
    } catch (e) {
        // A host that cannot show the picture still shows the text.
    }

    var title = dialog.add("statictext", undefined, "$FX$");
    title.graphics.font = ScriptUI.newFont("dialog", "BOLD", 18);
    dialog.add("statictext", undefined, "Version 1.1.0");
    dialog.add("statictext", undefined, "Traces the edges of every frame into curves", {multiline: false});
    dialog.add("statictext", undefined, "and draws them again as stylised strokes.", {multiline: false});
    dialog.add("statictext", undefined, "Olvenra");

    var buttons = dialog.add("group");
    buttons.add("button", undefined, "OK", {name: "ok"});
    dialog.defaultElement = buttons.children[0];
    dialog.show();
})();
