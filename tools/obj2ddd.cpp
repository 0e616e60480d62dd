// obj2ddd — converts Wavefront OBJ files into a DDD mesh file.
//
//   obj2ddd [-normals file|flat|smooth] [-flipv] [-colour RRGGBB] out.ddd frame0.obj [frame1.obj
//   ...]
//
// One OBJ file per animation frame, all with the same faces in the same
// order (their positions may differ). Polygons become triangles (fanned from
// their first corner) in one triangle list, with the corners in the file's
// order. Texture coordinates come from frame 0 and are kept as they are
// (-flipv stores 1 - v instead). Normals: "file" uses the files' vn entries
// (the default when every corner has one), "smooth" averages the face
// normals around each OBJ vertex (the default otherwise), "flat" gives each
// triangle its face normal; each frame gets its own. Every vertex gets the
// colour RRGGBB (hex, default FFFFFF).
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx3d/meshobject.h"

using namespace __TARNEX__;

namespace {

struct Corner {
    int v, vt, vn;  // 0-based; -1 when absent
};

struct ObjFile {
    std::vector<float> v, vt, vn;            // 3, 2 and 3 floats per entry
    std::vector<std::vector<Corner>> faces;  // polygons as read
};

constexpr float kMaxCoordinate = FLT_MAX / 2;

bool Fail(const std::string& text) {
    std::fprintf(stderr, "obj2ddd: %s\n", text.c_str());
    return false;
}

// Resolves an OBJ index (1-based, or negative from the end) against count entries.
bool Index(const std::string& text, std::size_t count, int* out) {
    if (text.empty()) {
        *out = -1;
        return true;
    }
    char* end = nullptr;
    long i = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || i == 0) return false;
    long resolved = i > 0 ? i - 1 : static_cast<long>(count) + i;
    if (resolved < 0 || resolved >= static_cast<long>(count)) return false;
    *out = static_cast<int>(resolved);
    return true;
}

bool ReadObj(const char* path, ObjFile* obj) {
    std::ifstream in(path);
    if (!in) return Fail(std::string(path) + ": cannot be opened");
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::istringstream s(line);
        std::string tag;
        if (!(s >> tag) || tag[0] == '#') continue;
        auto where = [&] { return std::string(path) + ":" + std::to_string(number) + ": "; };
        // Positions are packed per frame against their range, which a float
        // must hold: coordinates beyond half the largest float cannot be.
        auto coordinates = [&](std::vector<float>* out) {
            for (int k = 0; k < 3; ++k) {
                std::string item;
                if (!(s >> item)) return Fail(where() + "expected three numbers after " + tag);
                char* end = nullptr;
                const float f = std::strtof(item.c_str(), &end);
                if (end == item.c_str() || *end != '\0')
                    return Fail(where() + "\"" + item + "\" is not a number");
                if (!std::isfinite(f))
                    return Fail(where() + "\"" + item + "\" is not a finite number");
                if (std::fabs(f) > kMaxCoordinate)
                    return Fail(where() + "\"" + item + "\" is too large to pack (at most " +
                                std::to_string(kMaxCoordinate) + " either way)");
                out->push_back(f);
            }
            return true;
        };
        if (tag == "v") {
            if (!coordinates(&obj->v)) return false;
        } else if (tag == "vt") {
            float u, v = 0;
            if (!(s >> u) || !std::isfinite(u)) return Fail(where() + "expected u after vt");
            if (!(s >> v)) v = 0;
            if (!std::isfinite(v)) return Fail(where() + "v of vt is not finite");
            obj->vt.push_back(u);
            obj->vt.push_back(v);
        } else if (tag == "vn") {
            if (!coordinates(&obj->vn)) return false;
        } else if (tag == "f") {
            std::vector<Corner> face;
            std::string item;
            while (s >> item) {
                std::string parts[3];
                int p = 0;
                for (char c : item) {
                    if (c == '/') {
                        if (++p > 2) break;
                    } else {
                        parts[p] += c;
                    }
                }
                Corner c;
                if (p > 2 || parts[0].empty() || !Index(parts[0], obj->v.size() / 3, &c.v) ||
                    !Index(parts[1], obj->vt.size() / 2, &c.vt) ||
                    !Index(parts[2], obj->vn.size() / 3, &c.vn))
                    return Fail(where() + "bad face corner \"" + item + "\"");
                face.push_back(c);
            }
            if (face.size() < 3) return Fail(where() + "a face needs three corners");
            obj->faces.push_back(face);
        }
        // Everything else (o, g, s, usemtl, mtllib, l, ...) carries nothing we keep.
    }
    if (obj->faces.empty()) return Fail(std::string(path) + ": no faces");
    return true;
}

// The triangles of a file as corner triples, fanned from each polygon's first corner.
std::vector<Corner> Triangles(const ObjFile& obj) {
    std::vector<Corner> out;
    for (const auto& face : obj.faces)
        for (std::size_t k = 1; k + 1 < face.size(); ++k) {
            out.push_back(face[0]);
            out.push_back(face[k]);
            out.push_back(face[k + 1]);
        }
    return out;
}

void FaceNormal(const float* a, const float* b, const float* c, float* n) {
    float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
}

}  // namespace

int main(int argc, char** argv) {
    std::string normals;
    bool flipv = false;
    std::uint32_t colour = kWhite;
    int a = 1;
    for (; a < argc && argv[a][0] == '-'; ++a) {
        if (std::strcmp(argv[a], "-normals") == 0 && a + 1 < argc) {
            normals = argv[++a];
        } else if (std::strcmp(argv[a], "-flipv") == 0) {
            flipv = true;
        } else if (std::strcmp(argv[a], "-colour") == 0 && a + 1 < argc) {
            const char* hex = argv[++a];
            if (std::strlen(hex) != 6 || std::strspn(hex, "0123456789abcdefABCDEF") != 6) {
                Fail(std::string("-colour: \"") + hex + "\" is not six hex digits RRGGBB");
                return 2;
            }
            unsigned long rgb = std::strtoul(hex, nullptr, 16);
            colour =
                static_cast<std::uint32_t>((rgb >> 16) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        } else {
            break;
        }
    }
    if (argc - a < 2 ||
        (!normals.empty() && normals != "file" && normals != "flat" && normals != "smooth")) {
        std::fprintf(stderr,
                     "usage: obj2ddd [-normals file|flat|smooth] [-flipv] [-colour RRGGBB] "
                     "out.ddd frame0.obj [frame1.obj ...]\n");
        return 2;
    }
    const char* out = argv[a];
    std::vector<ObjFile> files(static_cast<std::size_t>(argc - a - 1));
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!ReadObj(argv[a + 1 + i], &files[i])) return 1;

    std::vector<std::vector<Corner>> triangles;
    for (const ObjFile& f : files) triangles.push_back(Triangles(f));
    const std::vector<Corner>& first = triangles[0];
    bool allNormals = true;
    for (const std::vector<Corner>& tris : triangles)
        for (const Corner& c : tris) allNormals = allNormals && c.vn >= 0;
    if (normals.empty()) normals = allNormals ? "file" : "smooth";
    if (normals == "file" && !allNormals) {
        Fail("-normals file: some corners have no vn");
        return 1;
    }
    if (first.size() >= 0x7FFFFFFF) {
        Fail("too many triangles");
        return 1;
    }

    MeshObjectX mesh;
    for (std::size_t fi = 0; fi < files.size(); ++fi) {
        const ObjFile& obj = files[fi];
        const std::vector<Corner>& tris = triangles[fi];
        bool sameFaces = obj.faces.size() == files[0].faces.size();
        for (std::size_t k = 0; sameFaces && k < obj.faces.size(); ++k)
            sameFaces = obj.faces[k].size() == files[0].faces[k].size();
        if (!sameFaces || tris.size() != first.size()) {
            Fail(std::string(argv[a + 1 + fi]) + " has " + std::to_string(tris.size() / 3) +
                 " triangles, frame 0 has " + std::to_string(first.size() / 3) +
                 " (every frame needs the same faces)");
            return 1;
        }
        // Smooth normals: the sum of the face normals around each OBJ vertex.
        std::vector<float> sums(obj.v.size(), 0.0f);
        for (std::size_t t = 0; t < tris.size(); t += 3) {
            float n[3];
            FaceNormal(&obj.v[3 * tris[t].v], &obj.v[3 * tris[t + 1].v], &obj.v[3 * tris[t + 2].v],
                       n);
            for (int k = 0; k < 3; ++k)
                for (int ax = 0; ax < 3; ++ax) sums[3 * tris[t + k].v + ax] += n[ax];
        }
        POLY_FRAME frame;
        for (std::size_t i = 0; i < tris.size(); ++i) {
            const Corner& c = tris[i];
            POLY_NODE node;
            std::memset(&node, 0, sizeof node);
            std::memcpy(node.pos, &obj.v[3 * c.v], sizeof node.pos);
            const Corner& tc = first[i];  // texture coordinates are shared: frame 0's
            if (tc.vt >= 0) {
                node.tex[0] = files[0].vt[2 * tc.vt];
                node.tex[1] = files[0].vt[2 * tc.vt + 1];
                if (flipv) node.tex[1] = 1.0f - node.tex[1];
            }
            if (normals == "file") {
                std::memcpy(node.normal, &obj.vn[3 * c.vn], sizeof node.normal);
            } else if (normals == "smooth") {
                std::memcpy(node.normal, &sums[3 * c.v], sizeof node.normal);
            } else {
                std::size_t t = i - i % 3;
                FaceNormal(&obj.v[3 * tris[t].v], &obj.v[3 * tris[t + 1].v],
                           &obj.v[3 * tris[t + 2].v], node.normal);
            }
            node.colour = colour;
            frame.m_nodes.Add(node);
        }
        mesh.m_frames.Add(std::move(frame));
    }
    mesh.Compress();
    if (!mesh.Save(out)) {
        Fail(std::string(out) + ": cannot be written");
        return 1;
    }
    std::printf("%s: %d frames, %zu triangles, normals %s\n", out, mesh.m_frames.Count(),
                first.size() / 3, normals.c_str());
    return 0;
}
