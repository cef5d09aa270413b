// Byte-level writing and reading of model files: little-endian numbers, four-letter tags,
// CP1251 texts and law blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "stat/random_stat.h"

// Appends the items of a model file to a byte buffer.
class ModelWriter {
public:
    explicit ModelWriter(std::vector<uint8_t>& out) : out_(out) {}

    // tag must be exactly four characters.
    void Tag(std::string_view tag);
    void Byte(uint8_t value);
    void Uint32(uint32_t value);
    void Int32(int32_t value);
    void Float(float value);
    // A name: byte length and up to 255 CP1251 bytes (a longer text is cut).
    void ShortText(const std::string& utf8);
    // A description: uint32 length and the CP1251 bytes.
    void LongText(const std::string& utf8);
    // 12 bytes: kind, three zero bytes, p1, p2.
    void Law(const DLaw& law);
    void Bytes(const uint8_t* data, size_t size);

    size_t Size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

// Reads the items of a model file from a byte buffer it does not own. Every read checks the
// bounds; after the first failure every later read fails too, so a caller may test once.
class ModelReader {
public:
    ModelReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // A tag that must come now: false when the next tag differs or the data ends.
    bool Expect(std::string_view tag);
    // A tag that may be absent: true (and consumed) when it comes now; otherwise the tag read
    // stays pending and is compared with the next expected one.
    bool Optional(std::string_view tag);

    bool Byte(uint8_t& value);
    bool Uint32(uint32_t& value);
    bool Int32(int32_t& value);
    bool Float(float& value);
    bool ShortText(std::string& utf8);
    bool LongText(std::string& utf8);
    bool Law(DLaw& law);
    bool Bytes(uint8_t* data, size_t size);
    // n bytes or n × 4-byte numbers; refused before allocating when the data cannot hold them.
    bool ByteArray(std::vector<uint8_t>& values, size_t n);
    bool Uint32Array(std::vector<uint32_t>& values, size_t n);
    bool FloatArray(std::vector<float>& values, size_t n);
    bool LawArray(std::vector<DLaw>& laws, size_t n);

    // Marks the stream as damaged, for a record that finds its content inconsistent.
    bool Fail() {
        failed_ = true;
        return false;
    }
    bool Ok() const { return !failed_; }
    // Bytes not read yet (a pending tag counts as read).
    size_t Remaining() const { return size_ - pos_; }

private:
    bool Take(void* dst, size_t n);
    bool ReadPending();

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool failed_ = false;
    bool hasPending_ = false;
    char pending_[4] = {};
};
