/*
 * Encodes model file items into a growing byte vector and decodes them from a fixed buffer, each
 * reader method mirroring the writer method of the same item. All decoding goes through Take,
 * which alone moves the position and does the final bounds check. Tags are read one step ahead
 * through ReadPending, so an optional tag that does not match can be compared again by the next
 * Expect or Optional. The failure flag is never cleared, so a reader cannot resume after an error.
 */
#include "stream/model_stream.h"

#include <bit>
#include <cstring>
#include <limits>

#include "stream/text_codec.h"

static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559,
              "model files store 32-bit IEEE floats");

namespace {

// Shifting gives the same bytes on any host: 0x01020304 is stored as 04 03 02 01.
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 24));
}

uint32_t GetLe32(const uint8_t* p) {
    // Each byte is widened to unsigned before shifting; as a promoted int, a high byte of 0x80 or
    // more would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

} // namespace

void ModelWriter::Tag(std::string_view tag) {
    for (size_t i = 0; i < 4; ++i) {
        out_.push_back(static_cast<uint8_t>(i < tag.size() ? tag[i] : ' '));
    }
}

void ModelWriter::Byte(uint8_t value) {
    out_.push_back(value);
}

void ModelWriter::Uint32(uint32_t value) {
    PutLe32(out_, value);
}

void ModelWriter::Int32(int32_t value) {
    PutLe32(out_, static_cast<uint32_t>(value));
}

void ModelWriter::Float(float value) {
    PutLe32(out_, std::bit_cast<uint32_t>(value));
}

void ModelWriter::ShortText(const std::string& utf8) {
    std::string bytes = Utf8ToCp1251(utf8);
    // The cut is made after conversion, so the limit counts stored bytes, which must fit the
    // one-byte length, and cannot split a UTF-8 sequence.
    if (bytes.size() > 255) {
        bytes.resize(255);
    }
    Byte(static_cast<uint8_t>(bytes.size()));
    Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void ModelWriter::LongText(const std::string& utf8) {
    const std::string bytes = Utf8ToCp1251(utf8);
    Uint32(static_cast<uint32_t>(bytes.size()));
    Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void ModelWriter::Law(const DLaw& law) {
    Byte(law.kind);
    Byte(0);
    Byte(0);
    Byte(0);
    Float(law.p1);
    Float(law.p2);
}

void ModelWriter::Bytes(const uint8_t* data, size_t size) {
    out_.insert(out_.end(), data, data + size);
}

// Copies n bytes and advances, or marks the reader failed and leaves the position alone. Since
// pos_ never exceeds size_, the subtraction cannot wrap, whereas pos_ + n could for a huge n.
bool ModelReader::Take(void* dst, size_t n) {
    // Data never follows an absent optional tag directly, so a pending tag here means damage.
    if (failed_ || hasPending_ || n > size_ - pos_) {
        return Fail();
    }
    // An empty vector may give a null dst, which memcpy must not receive even for zero bytes.
    if (n > 0) {
        std::memcpy(dst, data_ + pos_, n);
    }
    pos_ += n;
    return true;
}

bool ModelReader::ReadPending() {
    if (failed_) {
        return false;
    }
    if (hasPending_) {
        return true;
    }
    if (!Take(pending_, 4)) {
        return false;
    }
    // Set only after Take, which refuses to read while a tag is pending.
    hasPending_ = true;
    return true;
}

bool ModelReader::Expect(std::string_view tag) {
    if (!ReadPending()) {
        return false;
    }
    // Clearing the mark lets the data after a matching tag be read.
    hasPending_ = false;
    if (tag.size() != 4 || std::memcmp(pending_, tag.data(), 4) != 0) {
        return Fail();
    }
    return true;
}

// False means either that another tag came or that reading failed, for example at the end of the
// data; Ok() tells the two apart.
bool ModelReader::Optional(std::string_view tag) {
    if (!ReadPending()) {
        return false;
    }
    if (tag.size() == 4 && std::memcmp(pending_, tag.data(), 4) == 0) {
        hasPending_ = false;
        return true;
    }
    return false;
}

bool ModelReader::Byte(uint8_t& value) {
    return Take(&value, 1);
}

bool ModelReader::Uint32(uint32_t& value) {
    uint8_t b[4];
    if (!Take(b, 4)) {
        return false;
    }
    value = GetLe32(b);
    return true;
}

bool ModelReader::Int32(int32_t& value) {
    uint32_t v = 0;
    if (!Uint32(v)) {
        return false;
    }
    value = static_cast<int32_t>(v);
    return true;
}

bool ModelReader::Float(float& value) {
    uint32_t v = 0;
    if (!Uint32(v)) {
        return false;
    }
    value = std::bit_cast<float>(v);
    return true;
}

bool ModelReader::ShortText(std::string& utf8) {
    uint8_t length = 0;
    if (!Byte(length)) {
        return false;
    }
    std::string bytes(length, '\0');
    if (!Take(bytes.data(), length)) {
        return false;
    }
    utf8 = Cp1251ToUtf8(bytes);
    return true;
}

bool ModelReader::LongText(std::string& utf8) {
    uint32_t length = 0;
    if (!Uint32(length)) {
        return false;
    }
    // The length comes from the file and could ask for almost 4 GiB, so it is compared with the
    // bytes left before the string is allocated.
    if (length > Remaining()) {
        return Fail();
    }
    std::string bytes(length, '\0');
    if (!Take(bytes.data(), length)) {
        return false;
    }
    utf8 = Cp1251ToUtf8(bytes);
    return true;
}

bool ModelReader::Law(DLaw& law) {
    uint8_t block[12];
    if (!Take(block, sizeof block)) {
        return false;
    }
    // Bytes 1 to 3 of the block are skipped without a check.
    law.kind = block[0];
    law.p1 = std::bit_cast<float>(GetLe32(block + 4));
    law.p2 = std::bit_cast<float>(GetLe32(block + 8));
    return true;
}

bool ModelReader::Bytes(uint8_t* data, size_t size) {
    return Take(data, size);
}

bool ModelReader::ByteArray(std::vector<uint8_t>& values, size_t n) {
    if (n > Remaining()) {
        return Fail();
    }
    values.assign(n, 0);
    return Take(values.data(), n);
}

bool ModelReader::Uint32Array(std::vector<uint32_t>& values, size_t n) {
    // Dividing the bytes left avoids the overflow that n * 4 could cause: with 10 bytes left, 2
    // numbers pass and 3 are refused. After this check the loop can fail only if the reader had
    // already failed or a tag is pending.
    if (n > Remaining() / 4) {
        return Fail();
    }
    values.assign(n, 0);
    for (auto& v : values) {
        if (!Uint32(v)) {
            return false;
        }
    }
    return true;
}

bool ModelReader::FloatArray(std::vector<float>& values, size_t n) {
    if (n > Remaining() / 4) {
        return Fail();
    }
    values.assign(n, 0.0f);
    for (auto& v : values) {
        if (!Float(v)) {
            return false;
        }
    }
    return true;
}

bool ModelReader::LawArray(std::vector<DLaw>& laws, size_t n) {
    // 12 is the block size that Law consumes, so 30 bytes left allow at most 2 laws.
    if (n > Remaining() / 12) {
        return Fail();
    }
    laws.assign(n, DLaw{});
    for (auto& law : laws) {
        if (!Law(law)) {
            return false;
        }
    }
    return true;
}
