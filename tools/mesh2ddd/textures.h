// textures.h — the pictures a model's materials name, turned into what
// LOADSPRITE and X_SETTEXTURE take: 24-bit BMP files with power-of-two sides.
//
// The picture is a file (looked up beside the model) or embedded in the model
// (compressed PNG/JPG/... bytes or raw texels). Pixels whose alpha is below
// one half become the transparent colour 255,0,128; opaque pixels of that very
// colour are moved one step of blue away from it, so they stay visible.
#pragma once

#include <string>

struct aiScene;

namespace mesh2ddd {

struct TextureOptions {
    bool pad = false;    // pad with the transparent colour instead of scaling
    int maxSide = 1024;  // the largest side written (a power of two)
};

struct TextureResult {
    int width = 0, height = 0;  // of the picture read
    int outWidth = 0, outHeight = 0;
    // The part of the written picture the model's coordinates map to (1, 1
    // when scaled; below 1 when padded).
    float uScale = 1, vScale = 1;
};

// Reads the picture `name` of a material of `scene` (a model in `modelDir`,
// ending with '/', or "") and writes it to `outPath`. False with the reason in
// *why when it cannot be found, read or written.
bool ConvertTexture(const aiScene& scene, const std::string& modelDir, const std::string& name,
                    const std::string& outPath, const TextureOptions& options,
                    TextureResult* result, std::string* why);

// The smallest power of two not below n (at least 1).
int Pow2AtLeast(int n);
// The power of two nearest to n in steps of doubling (at least 1).
int Pow2Nearest(int n);

}  // namespace mesh2ddd
