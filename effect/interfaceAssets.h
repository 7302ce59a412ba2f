// The three stored interface assets: scrambled as the module is loaded,
// descrambled in place once per load, after the first global set-up.
// Process-wide and unguarded: written only during global set-up.
#pragma once

#include "assetCipher.h"

// The banner: 320 x 17 pixels, B, G, R, A with straight alpha, 1280 bytes a row.
extern unsigned char UIHeaderImageData[kHeaderImageSize];
// The About script template and the About picture in the text form the
// template embeds; both NUL-terminated.
extern unsigned char UIAboutDialogData[kAboutDialogSize];
extern unsigned char UIAboutFXImage[kAboutImageSize];

// Descrambles the three assets unless this load of the module already has:
// the descrambling is its own inverse, so a second global set-up must not
// run it again.
void DescrambleInterfaceAssets();
