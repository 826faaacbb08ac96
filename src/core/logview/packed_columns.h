#pragma once

#include <QtGlobal>

#include <cstdint>
#include <vector>

namespace brevolta {

// The two columns a DocumentShape keeps for millions of paragraphs, each packed as tight as
// what it holds allows and widened, with everything in it, once a value no longer fits.

// A change of format: the text from start on is in format, up to the next run.
struct FormatRun {
    qsizetype start;
    std::uint32_t format;
};

// A column of format indexes, one per paragraph: half a byte each while every index is at
// most 15 (a rendered log has about a dozen formats), a byte while at most 255, four bytes
// once one is larger.
class FormatColumn {
public:
    qsizetype size() const { return size_; }
    void clear();
    void reserve(qsizetype count);
    void push(std::uint32_t index) {
        if (width_ == Width::Nibble && index <= 0xF) {
            if (size_ % 2 == 0) {
                bytes_.push_back(static_cast<std::uint8_t>(index));
            } else {
                bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (index << 4));
            }
            ++size_;
            return;
        }
        pushWider(index);
    }
    void set(qsizetype p, std::uint32_t index) {
        if (width_ == Width::Nibble && index <= 0xF) {
            const auto i = static_cast<std::size_t>(p);
            const unsigned shift = i % 2 * 4;
            std::uint8_t& b = bytes_[i / 2];
            b = static_cast<std::uint8_t>((b & ~(0xFu << shift)) | (index << shift));
            return;
        }
        setWider(p, index);
    }
    // Keeps the first count.
    void resize(qsizetype count);
    // Appends other's indexes from `from` on, each through `mapped` (an entry for every index
    // other holds).
    void append(const FormatColumn& other, qsizetype from,
                const std::vector<std::uint32_t>& mapped);
    std::uint32_t operator[](qsizetype p) const {
        const auto i = static_cast<std::size_t>(p);
        switch (width_) {
            case Width::Nibble:
                return (std::uint32_t{bytes_[i / 2]} >> (i % 2 * 4)) & 0xFu;
            case Width::Byte:
                return bytes_[i];
            case Width::Word:
                break;
        }
        return words_[i];
    }
    // Gives back the room held in reserve.
    void squeeze();

private:
    enum class Width : std::uint8_t { Nibble, Byte, Word };
    void fit(std::uint32_t index);
    void pushWider(std::uint32_t index);
    void setWider(qsizetype p, std::uint32_t index);

    Width width_ = Width::Nibble;
    qsizetype size_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint32_t> words_;
};

// A column of runs in the order of their starts: eight bytes each while starts fit in 40 bits
// and format indexes in 24 (always, short of a terabyte of text or sixteen million formats),
// sixteen otherwise.
class RunColumn {
public:
    void clear();
    void reserve(std::size_t count);
    // Runs come in the order of their starts.
    void push(FormatRun run);
    std::size_t size() const { return wide_ ? runs_.size() : packed_.size(); }
    FormatRun operator[](std::size_t i) const {
        if (wide_) {
            return runs_[i];
        }
        return {static_cast<qsizetype>(packed_[i] >> kFormatBits),
                static_cast<std::uint32_t>(packed_[i] & kFormatMask)};
    }
    // The first run that starts after the position.
    std::size_t firstAfter(qsizetype position) const;
    // Keeps the first count.
    void resize(std::size_t count) {
        if (wide_) {
            runs_.resize(count);
        } else {
            packed_.resize(count);
        }
    }
    // Gives back the room held in reserve.
    void squeeze();

private:
    static constexpr int kFormatBits = 24;
    static constexpr std::uint64_t kFormatMask = (std::uint64_t{1} << kFormatBits) - 1;
    static constexpr qsizetype kMaxPacked = qsizetype{1} << (64 - kFormatBits);

    bool wide_ = false;
    std::vector<std::uint64_t> packed_;
    std::vector<FormatRun> runs_;
};

}  // namespace brevolta
