#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

namespace zp
{

/** A sample's decoded frames at the depth the container stores them: 8-bit values as int8,
    16-bit as int16, 24-bit integers and 32-bit floats as float. Channels lie one after the other.

    Integer values turn into the floats a full-width decode gives by one multiplication with a
    power of two (storedScale), so a reader that converts as it reads gets the same bits as one
    that reads floats. Storage is not cleared when it is made: a loader writes every frame once,
    and a second pass over fresh pages would double the cost of loading. */
class SampleFrames
{
public:
    enum class Format : std::uint8_t { int8, int16, float32 };

    /** The format the container's values of this width are kept in (float for 24 and 32 bits, and
        for widths the container does not have). */
    static constexpr Format formatFor (int bitsPerSample) noexcept
    {
        return bitsPerSample == 8 ? Format::int8 : bitsPerSample == 16 ? Format::int16 : Format::float32;
    }

    static constexpr int bytesPerValue (Format f) noexcept
    {
        return f == Format::int8 ? 1 : f == Format::int16 ? 2 : 4;
    }

    /** The narrowest format whose values take at least this many bytes. */
    static constexpr Format formatOfWidth (int bytes) noexcept
    {
        return bytes <= 1 ? Format::int8 : bytes == 2 ? Format::int16 : Format::float32;
    }

    /** Uninitialised frames (see clear). Counts below zero are taken as zero. */
    SampleFrames (Format, int numChannels, int numFrames);

    /** Float frames copied from a buffer (tests, tools and generated sounds). */
    explicit SampleFrames (const juce::AudioBuffer<float>&);

    Format getFormat() const noexcept { return format; }
    int getNumChannels() const noexcept { return numChannels; }
    int getNumSamples() const noexcept { return numFrames; }
    std::size_t getSizeInBytes() const noexcept { return (std::size_t) numChannels * (std::size_t) numFrames * (std::size_t) bytesPerValue (format); }

    /** A channel's values in the storage format; read them as the type `format` names. */
    const void* getReadPointer (int channel) const noexcept { return data.get() + channelOffset (channel); }
    void* getWritePointer (int channel) noexcept { return data.get() + channelOffset (channel); }

    /** A channel as values of type T, which must be the storage format's type. */
    template <typename T>
    const T* channel (int ch) const noexcept
    {
        jassert (holds<T>());
        return static_cast<const T*> (getReadPointer (ch));
    }

    template <typename T>
    T* channel (int ch) noexcept
    {
        jassert (holds<T>());
        return static_cast<T*> (getWritePointer (ch));
    }

    template <typename T>
    bool holds() const noexcept;

    /** One value as the float a full-width decode gives. */
    float getSample (int channel, int index) const noexcept;

    /** numFrames values of a channel from start on, as floats. The range must lie inside. */
    void readFloats (int channel, int start, int count, float* dest) const noexcept;

    /** All frames as floats (for the tools: writing files, rendering loops). */
    juce::AudioBuffer<float> toFloatBuffer() const;

    void clear() noexcept;
    void clear (int start, int count) noexcept;

private:
    std::size_t channelOffset (int ch) const noexcept
    {
        return (std::size_t) ch * (std::size_t) numFrames * (std::size_t) bytesPerValue (format);
    }

    Format format;
    int numChannels, numFrames;
    juce::HeapBlock<char> data;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleFrames)
};

/** The storage type of each format. */
template <SampleFrames::Format> struct StoredTypeOf;
template <> struct StoredTypeOf<SampleFrames::Format::int8>    { using type = std::int8_t; };
template <> struct StoredTypeOf<SampleFrames::Format::int16>   { using type = std::int16_t; };
template <> struct StoredTypeOf<SampleFrames::Format::float32> { using type = float; };

/** What a stored value is multiplied by to give the float of a full-width decode. The decoder
    puts an n-bit integer into the top of a 32-bit word and scales that by 2^-31, which is the
    value times 2^-(n-1), exactly. A power of two, so it can also be applied after a sum of
    products of stored values without changing a bit (nothing here comes near the float range's
    ends). */
template <typename T> inline constexpr float storedScale = 1.0f;
template <> inline constexpr float storedScale<std::int8_t> = 0x1p-7f;
template <> inline constexpr float storedScale<std::int16_t> = 0x1p-15f;

template <typename T>
inline float storedToFloat (T v) noexcept
{
    if constexpr (std::is_same_v<T, float>)
        return v;
    else
        return (float) v * storedScale<T>;
}

template <typename T>
bool SampleFrames::holds() const noexcept
{
    if constexpr (std::is_same_v<T, std::int8_t>)
        return format == Format::int8;
    else if constexpr (std::is_same_v<T, std::int16_t>)
        return format == Format::int16;
    else
        return format == Format::float32;
}

/** Calls fn with a value of the storage type of the format (only its type matters), so code can
    be written once as a template over the three types. */
template <typename Fn>
decltype (auto) withStoredType (SampleFrames::Format format, Fn&& fn)
{
    switch (format)
    {
        case SampleFrames::Format::int8:  return fn (std::int8_t {});
        case SampleFrames::Format::int16: return fn (std::int16_t {});
        case SampleFrames::Format::float32:
        default:                          return fn (float {});
    }
}

} // namespace zp
