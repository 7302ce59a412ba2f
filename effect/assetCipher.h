// The keystream that scrambles the three stored interface assets (the
// banner, the About template and the About picture) in the module's data,
// and the routines that descramble them in place. Scrambling and
// descrambling are the same XOR, so the build's asset tool uses these too.
#pragma once

#include <cstdint>

// The generator's two fixed seeds, build settings of the project.
#ifndef VORLITH_ASSET_SEED_Z
#error "VORLITH_ASSET_SEED_Z must be defined by the build"
#endif
#ifndef VORLITH_ASSET_SEED_W
#error "VORLITH_ASSET_SEED_W must be defined by the build"
#endif
constexpr uint32_t kAssetSeedZ = VORLITH_ASSET_SEED_Z;
constexpr uint32_t kAssetSeedW = VORLITH_ASSET_SEED_W;

// Sizes of the three assets.
constexpr int kHeaderImageWidth = 320;
constexpr int kHeaderImageHeight = 17;
constexpr int kHeaderImageSize = kHeaderImageWidth * kHeaderImageHeight * 4;  // 21760
constexpr int kAboutDialogSize = 1899;
constexpr int kAboutImageSize = 116794;

// One step of Marsaglia's two-word multiply-with-carry generator: advances
// both 32-bit state words (held in 64-bit integers) and returns the 32-bit
// result ((z << 16) + w).
uint32_t DecypherVal(long long* w, long long* z);

// XORs length bytes with the keystream, freshly seeded: its own inverse.
void DecryptBlock(unsigned char* data, int length);

// DecryptBlock over the banner's 21760 bytes, then bytes 0 and 2 of each
// pixel exchanged: stored R, G, B, A becomes drawing order B, G, R, A.
void DecryptHeaderImage(unsigned char* pixels);

// DecryptBlock on the About template, then on the About picture.
void DecryptDialogData(unsigned char* dialog, int dialogLength, unsigned char* image, int imageLength);
