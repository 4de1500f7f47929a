// Just enough of PNG to look at what a renderer drew: 8-bit RGB or RGBA,
// not interlaced, with the zlib stream inflated here (stored, fixed and
// dynamic Huffman blocks).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace png {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba; // width * height * 4, row by row

    std::array<int, 4> at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
    }
};

namespace detail {

struct Failure {
    std::string text;
};

class Bits {
public:
    Bits(const std::uint8_t* p, std::size_t n) : p_(p), n_(n) {}
    int bit() {
        if (count_ == 0) {
            if (pos_ >= n_) throw Failure{"deflate stream ends early"};
            buf_ = p_[pos_++];
            count_ = 8;
        }
        const int b = buf_ & 1;
        buf_ >>= 1;
        --count_;
        return b;
    }
    unsigned bits(int k) {
        unsigned v = 0;
        for (int i = 0; i < k; ++i) v |= static_cast<unsigned>(bit()) << i;
        return v;
    }
    void align() { count_ = 0; }
    std::uint8_t byte() {
        if (pos_ >= n_) throw Failure{"deflate stream ends early"};
        return p_[pos_++];
    }

private:
    const std::uint8_t* p_;
    std::size_t n_;
    std::size_t pos_ = 0;
    unsigned buf_ = 0;
    int count_ = 0;
};

// A canonical Huffman code from its code lengths.
struct Code {
    std::array<int, 16> counts{};
    std::vector<int> symbols;

    explicit Code(const std::vector<int>& lengths) {
        for (const int l : lengths) ++counts[l];
        counts[0] = 0;
        std::array<int, 16> offsets{};
        for (int l = 1; l < 16; ++l) offsets[l] = offsets[l - 1] + counts[l - 1];
        symbols.resize(lengths.size());
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s]) symbols[offsets[lengths[s]]++] = static_cast<int>(s);
        }
    }

    int decode(Bits& in) const {
        int code = 0, first = 0, index = 0;
        for (int l = 1; l < 16; ++l) {
            code |= in.bit();
            const int count = counts[l];
            if (code - first < count) return symbols[index + code - first];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        throw Failure{"bad Huffman code"};
    }
};

inline std::vector<std::uint8_t> inflate(const std::uint8_t* p, std::size_t n) {
    static const int lbase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int lext[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                               2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const int dbase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const int dext[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    Bits in(p, n);
    std::vector<std::uint8_t> out;
    const auto run = [&](const Code& lit, const Code& dist) {
        for (;;) {
            const int s = lit.decode(in);
            if (s < 256) {
                out.push_back(static_cast<std::uint8_t>(s));
            } else if (s == 256) {
                return;
            } else {
                if (s > 285) throw Failure{"bad length code"};
                const std::size_t len = lbase[s - 257] + in.bits(lext[s - 257]);
                const int d = dist.decode(in);
                if (d > 29) throw Failure{"bad distance code"};
                const std::size_t back = dbase[d] + in.bits(dext[d]);
                if (back > out.size()) throw Failure{"distance too far back"};
                for (std::size_t i = 0; i < len; ++i) out.push_back(out[out.size() - back]);
            }
        }
    };
    for (bool last = false; !last;) {
        last = in.bit();
        const unsigned type = in.bits(2);
        if (type == 0) {
            in.align();
            const unsigned len = in.byte() | in.byte() << 8;
            const unsigned nlen = in.byte() | in.byte() << 8;
            if ((len ^ 0xFFFF) != nlen) throw Failure{"bad stored block"};
            for (unsigned i = 0; i < len; ++i) out.push_back(in.byte());
        } else if (type == 1) {
            std::vector<int> l(288);
            for (int i = 0; i < 288; ++i) l[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
            run(Code(l), Code(std::vector<int>(30, 5)));
        } else if (type == 2) {
            const int hlit = static_cast<int>(in.bits(5)) + 257;
            const int hdist = static_cast<int>(in.bits(5)) + 1;
            const int hclen = static_cast<int>(in.bits(4)) + 4;
            static const int order[] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                        11, 4,  12, 3, 13, 2, 14, 1, 15};
            std::vector<int> cl(19);
            for (int i = 0; i < hclen; ++i) cl[order[i]] = static_cast<int>(in.bits(3));
            const Code lengths(cl);
            std::vector<int> l;
            while (static_cast<int>(l.size()) < hlit + hdist) {
                const int s = lengths.decode(in);
                if (s < 16) {
                    l.push_back(s);
                } else {
                    int repeat = 0, value = 0;
                    if (s == 16) {
                        if (l.empty()) throw Failure{"repeat without a length"};
                        value = l.back();
                        repeat = 3 + static_cast<int>(in.bits(2));
                    } else if (s == 17) {
                        repeat = 3 + static_cast<int>(in.bits(3));
                    } else {
                        repeat = 11 + static_cast<int>(in.bits(7));
                    }
                    l.insert(l.end(), repeat, value);
                }
            }
            if (static_cast<int>(l.size()) != hlit + hdist) throw Failure{"too many lengths"};
            run(Code(std::vector<int>(l.begin(), l.begin() + hlit)),
                Code(std::vector<int>(l.begin() + hlit, l.end())));
        } else {
            throw Failure{"bad block type"};
        }
    }
    return out;
}

inline std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

} // namespace detail

// Decodes a PNG; on failure returns nothing and says why.
inline std::optional<Image> decode(std::string_view bytes, std::string& error) {
    using detail::Failure;
    try {
        const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::size_t n = bytes.size();
        static const std::uint8_t signature[] = {137, 80, 78, 71, 13, 10, 26, 10};
        if (n < 8 || !std::equal(signature, signature + 8, p)) throw Failure{"no PNG signature"};
        Image img;
        int channels = 0;
        std::vector<std::uint8_t> z;
        for (std::size_t pos = 8; pos + 12 <= n;) {
            const std::uint32_t len = detail::be32(p + pos);
            const std::string type(reinterpret_cast<const char*>(p + pos + 4), 4);
            if (pos + 12 + len > n) throw Failure{"chunk runs past the end"};
            const std::uint8_t* data = p + pos + 8;
            if (type == "IHDR") {
                img.width = static_cast<int>(detail::be32(data));
                img.height = static_cast<int>(detail::be32(data + 4));
                if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[12] != 0) {
                    throw Failure{"only 8-bit RGB(A), not interlaced"};
                }
                channels = data[9] == 6 ? 4 : 3;
            } else if (type == "IDAT") {
                z.insert(z.end(), data, data + len);
            } else if (type == "IEND") {
                break;
            }
            pos += 12 + len;
        }
        if (channels == 0 || img.width <= 0 || img.height <= 0) throw Failure{"no IHDR"};
        if (z.size() < 6) throw Failure{"no image data"};
        const std::vector<std::uint8_t> raw = detail::inflate(z.data() + 2, z.size() - 2);
        const std::size_t stride = static_cast<std::size_t>(img.width) * channels;
        if (raw.size() < (stride + 1) * img.height) throw Failure{"image data too short"};
        std::vector<std::uint8_t> px(stride * img.height);
        for (int y = 0; y < img.height; ++y) {
            const std::uint8_t filter = raw[y * (stride + 1)];
            const std::uint8_t* src = &raw[y * (stride + 1) + 1];
            std::uint8_t* row = &px[y * stride];
            const std::uint8_t* up = y ? &px[(y - 1) * stride] : nullptr;
            for (std::size_t i = 0; i < stride; ++i) {
                const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
                const int b = up ? up[i] : 0;
                const int c = up && i >= static_cast<std::size_t>(channels) ? up[i - channels] : 0;
                int pred = 0;
                switch (filter) {
                case 0:
                    pred = 0;
                    break;
                case 1:
                    pred = a;
                    break;
                case 2:
                    pred = b;
                    break;
                case 3:
                    pred = (a + b) / 2;
                    break;
                case 4: {
                    const int pp = a + b - c;
                    const int pa = std::abs(pp - a), pb = std::abs(pp - b), pc = std::abs(pp - c);
                    pred = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default:
                    throw Failure{"bad filter type"};
                }
                row[i] = static_cast<std::uint8_t>(src[i] + pred);
            }
        }
        img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
        for (std::size_t i = 0, j = 0; i < px.size(); i += channels, j += 4) {
            img.rgba[j] = px[i];
            img.rgba[j + 1] = px[i + 1];
            img.rgba[j + 2] = px[i + 2];
            img.rgba[j + 3] = channels == 4 ? px[i + 3] : 255;
        }
        return img;
    } catch (const Failure& f) {
        error = f.text;
        return std::nullopt;
    }
}

} // namespace png
