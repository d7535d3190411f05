// The XML gate every configuration and state chunk passes (bytes per second), beside JUCE's own
// reader on the same text for scale: the gate should cost a small part of the parse it guards.

#include "config/XmlSafety.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
/** A configuration-like text of about the given size: patches with attributes, an entity and a
    comment each. */
std::string configurationText (size_t bytes)
{
    const std::string patch = "<Patch name=\"P &amp; Q\" rangeFromKey=\"21\" rangeToKey=\"108\"><Setup numVoices=\"16\" gainDb=\"-2\"/>"
                              "<!-- soft layer --><Sounds><Sound name=\"piano\" noteRangeFrom=\"21\" centerNote=\"60\"/></Sounds></Patch>\n";
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Instrument><Patches>\n";

    while (text.size() < bytes)
        text += patch;

    return text + "</Patches></Instrument>\n";
}

const std::string& text()
{
    static const auto t = configurationText ((size_t) 4 << 20);
    return t;
}

void gate (benchmark::State& state)
{
    const auto& t = text();

    for (auto _ : state)
        benchmark::DoNotOptimize (zp::XmlSafety::isAcceptableUtf8 (t.data(), t.size()));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) t.size());
}

void juceReader (benchmark::State& state)
{
    const auto t = juce::String::fromUTF8 (text().data(), (int) text().size());

    for (auto _ : state)
        benchmark::DoNotOptimize (juce::XmlDocument::parse (t));

    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text().size());
}
} // namespace

BENCHMARK (gate)->Unit (benchmark::kMillisecond);
BENCHMARK (juceReader)->Unit (benchmark::kMillisecond);
BENCHMARK_MAIN();
