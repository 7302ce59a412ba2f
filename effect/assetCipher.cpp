// The assets' keystream and descrambling.
#include "assetCipher.h"

namespace {

constexpr long long kLow32 = 0xFFFFFFFFLL;

// Bits 8 to 15 of the next result: the byte a step contributes.
unsigned char nextKeyByte(long long* w, long long* z)
{
    return static_cast<unsigned char>((DecypherVal(w, z) >> 8) & 0xFF);
}

}  // namespace

uint32_t DecypherVal(long long* w, long long* z)
{
    *z = (36969 * (*z & 65535) + (*z >> 16)) & kLow32;
    *w = (18000 * (*w & 65535) + (*w >> 16)) & kLow32;
    return static_cast<uint32_t>(((*z << 16) + *w) & kLow32);
}

void DecryptBlock(unsigned char* data, int length)
{
    long long z = kAssetSeedZ;
    long long w = kAssetSeedW;
    for (int i = 0; i < length; ++i)
        data[i] ^= nextKeyByte(&w, &z);
}

void DecryptHeaderImage(unsigned char* pixels)
{
    long long z = kAssetSeedZ;
    long long w = kAssetSeedW;
    for (int i = 0; i < kHeaderImageSize; ++i) {
        const unsigned char d = pixels[i] ^ nextKeyByte(&w, &z);
        if (i % 4 == 2) {
            // Byte i - 2 is already descrambled: the two change places.
            pixels[i] = pixels[i - 2];
            pixels[i - 2] = d;
        } else {
            pixels[i] = d;
        }
    }
}

void DecryptDialogData(unsigned char* dialog, int dialogLength, unsigned char* image, int imageLength)
{
    DecryptBlock(dialog, dialogLength);
    DecryptBlock(image, imageLength);
}
