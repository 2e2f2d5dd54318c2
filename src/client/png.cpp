#include "client/png.hpp"

#include <zlib.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace sortie::client {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint32_t get_u32(const std::uint8_t* at) {
    return (std::uint32_t{at[0]} << 24U) | (std::uint32_t{at[1]} << 16U) |
           (std::uint32_t{at[2]} << 8U) | std::uint32_t{at[3]};
}

void put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5],
               const std::vector<std::uint8_t>& data) {
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const auto crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

std::uint8_t paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return static_cast<std::uint8_t>(a);
    }
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

}  // namespace

std::uint32_t Picture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return 0;
    }
    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
    return (std::uint32_t{rgba[at]} << 24U) | (std::uint32_t{rgba[at + 1]} << 16U) |
           (std::uint32_t{rgba[at + 2]} << 8U) | std::uint32_t{rgba[at + 3]};
}

void write_png(const std::filesystem::path& file, const Picture& picture) {
    const auto row_bytes = static_cast<std::size_t>(picture.width) * 4;
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.rgba.size() != row_bytes * static_cast<std::size_t>(picture.height)) {
        throw std::runtime_error("cannot write " + file.string() + ": the picture is empty");
    }
    // Filter type 0 on every row: screenshots are mostly flat colour, which deflate packs well.
    std::vector<std::uint8_t> raw;
    raw.reserve((row_bytes + 1) * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);
        const auto* row = picture.rgba.data() + y * row_bytes;
        raw.insert(raw.end(), row, row + row_bytes);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 6) !=
        Z_OK) {
        throw std::runtime_error("cannot write " + file.string() + ": compression failed");
    }
    packed.resize(packed_size);

    std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
    std::vector<std::uint8_t> header;
    put_u32(header, static_cast<std::uint32_t>(picture.width));
    put_u32(header, static_cast<std::uint32_t>(picture.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
    put_chunk(out, "IHDR", header);
    put_chunk(out, "IDAT", packed);
    put_chunk(out, "IEND", {});

    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(out.data()),
                 static_cast<std::streamsize>(out.size()));
    if (!stream.flush()) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

Picture read_png(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                          std::istreambuf_iterator<char>()};
    const auto fail = [&file](const std::string& why) {
        return std::runtime_error("cannot read " + file.string() + ": " + why);
    };
    if (bytes.size() < kSignature.size() ||
        std::memcmp(bytes.data(), kSignature.data(), kSignature.size()) != 0) {
        throw fail("not a PNG file");
    }
    Picture picture;
    int channels = 0;
    std::vector<std::uint8_t> packed;
    for (std::size_t at = kSignature.size(); at + 12 <= bytes.size();) {
        const std::uint32_t length = get_u32(&bytes[at]);
        if (length > bytes.size() - at - 12) {
            throw fail("a chunk runs past the end");
        }
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const std::uint8_t* data = &bytes[at + 8];
        if (type == "IHDR" && length >= 13) {
            picture.width = static_cast<int>(get_u32(data));
            picture.height = static_cast<int>(get_u32(data + 4));
            if (data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[12] != 0 ||
                picture.width <= 0 || picture.height <= 0 || picture.width > 16384 ||
                picture.height > 16384) {
                throw fail("only 8-bit RGB or RGBA pictures without interlacing are read");
            }
            channels = data[9] == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    if (channels == 0) {
        throw fail("no header");
    }
    const std::size_t stride = static_cast<std::size_t>(picture.width) * channels;
    uLongf raw_size = static_cast<uLongf>((stride + 1) * picture.height);
    std::vector<std::uint8_t> raw(raw_size);
    if (uncompress(raw.data(), &raw_size, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        raw_size != raw.size()) {
        throw fail("the pixel data is damaged");
    }
    std::vector<std::uint8_t> rows(stride * picture.height);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t filter = raw[y * (stride + 1)];
        const std::uint8_t* in = &raw[y * (stride + 1) + 1];
        std::uint8_t* row = &rows[y * stride];
        const std::uint8_t* above = y > 0 ? &rows[(y - 1) * stride] : nullptr;
        for (std::size_t i = 0; i < stride; ++i) {
            const int a = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int b = above != nullptr ? above[i] : 0;
            const int c = above != nullptr && i >= static_cast<std::size_t>(channels)
                              ? above[i - channels]
                              : 0;
            int predicted = 0;
            switch (filter) {
                case 0:
                    predicted = 0;
                    break;
                case 1:
                    predicted = a;
                    break;
                case 2:
                    predicted = b;
                    break;
                case 3:
                    predicted = (a + b) / 2;
                    break;
                case 4:
                    predicted = paeth(a, b, c);
                    break;
                default:
                    throw fail("unknown row filter");
            }
            row[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    picture.rgba.resize(static_cast<std::size_t>(picture.width) * picture.height * 4);
    for (std::size_t p = 0; p < static_cast<std::size_t>(picture.width) * picture.height; ++p) {
        for (int k = 0; k < 4; ++k) {
            picture.rgba[p * 4 + k] = k < channels ? rows[p * channels + k] : 255;
        }
    }
    return picture;
}

}  // namespace sortie::client
