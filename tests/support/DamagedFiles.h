// Damaged image files for the render tools' tests, made byte by byte: a PNG
// header that reads with pixel data that never decodes, a file whose
// middle is garbled, and a file cut short.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

inline std::uint32_t pngCrc32(const std::string& bytes)
{
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

inline std::string pngBigEndian(std::uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG whose header says width x height (8-bit RGB) and whose pixel data
// breaks off after a few bytes: its size reads, its pixels never decode.
inline void writePngHeaderOnly(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height)
{
    const auto chunk = [](const std::string& type, const std::string& data) {
        return pngBigEndian(std::uint32_t(data.size())) + type + data + pngBigEndian(pngCrc32(type + data));
    };
    const std::string header = pngBigEndian(width) + pngBigEndian(height) + std::string("\x08\x02\x00\x00\x00", 5);
    std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << chunk("IHDR", header)
                                          << chunk("IDAT", std::string("\x78\x9c\x62\x60", 4));
}

// Garbles 40 bytes in the middle of a file, past any header.
inline void garbleMiddle(const std::filesystem::path& path)
{
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const std::streamoff middle = std::streamoff(std::filesystem::file_size(path) / 2);
    std::string bytes(40, '\0');
    file.seekg(middle);
    file.read(&bytes[0], std::streamsize(bytes.size()));
    for (char& c : bytes) {
        c = char(c ^ 0x5a);
    }
    file.seekp(middle);
    file.write(bytes.data(), std::streamsize(bytes.size()));
}

// Cuts a file to a fraction of its length.
inline void cutShort(const std::filesystem::path& path, double fraction)
{
    std::filesystem::resize_file(path, std::uintmax_t(double(std::filesystem::file_size(path)) * fraction));
}
