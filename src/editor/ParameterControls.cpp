/*
 * Links parameter table rows to the editor: it builds a row's knob, lists rows in stacking order
 * and finds a row's parameter object. The lists hold pointers into parameterTable(), and
 * parameterOf() turns a row's address back into its index, so rows must be passed by reference to
 * the table's own elements, never as copies.
 */
#include "ParameterControls.h"

#include "DBParameterSlider.h"
#include "ParameterFloatSlider.h"
#include "ParameterIntSlider.h"
#include "PrcParameterSlider.h"

#include <algorithm>

namespace zp
{
namespace
{
// The parameter's dynamic type must be Parameter, because the result is dereferenced with no
// fallback.
template <typename Parameter>
Parameter& typed (juce::RangedAudioParameter& p)
{
    auto* t = dynamic_cast<Parameter*> (&p);
    jassert (t != nullptr);   // the table's type and value text agree
    return *t;
}

// The member pointer names the sort key and has filters the rows. Rows with equal keys keep their
// table order: keys 3, 1, 3 come out as 1, 3, 3 with the earlier 3 first.
std::vector<const ParameterRow*> sortedBy (int ParameterRow::* place, bool (*has) (const ParameterRow&))
{
    std::vector<const ParameterRow*> rows;

    for (const auto& row : parameterTable())
        if (has (row))
            rows.push_back (&row);

    std::stable_sort (rows.begin(), rows.end(), [place] (const auto* a, const auto* b) { return a->*place < b->*place; });
    return rows;
}
} // namespace

std::unique_ptr<ParameterSlider> makeKnob (const ParameterRow& row, juce::RangedAudioParameter& parameter, UIUpdateTimer& timer)
{
    // The form, not the row's text alone, picks the class: a row in seconds becomes a
    // ParameterIntSlider if its type is whole, otherwise a ParameterFloatSlider.
    const auto text = KnobValueText::of (row.text, row.type);

    switch (text.getForm())
    {
        case KnobValueText::Form::decibels:
            return std::make_unique<DBParameterSlider> (timer, typed<juce::AudioParameterFloat> (parameter), row.skew);
        case KnobValueText::Form::percent:
            return std::make_unique<PrcParameterSlider> (timer, typed<juce::AudioParameterFloat> (parameter), row.skew);
        case KnobValueText::Form::decimals:
            return std::make_unique<ParameterFloatSlider> (timer, typed<juce::AudioParameterFloat> (parameter), text.getSuffix(), row.skew);
        case KnobValueText::Form::wholeNumbers:
            return std::make_unique<ParameterIntSlider> (timer, typed<juce::AudioParameterInt> (parameter), text.getSuffix(), row.skew);
    }

    return nullptr;
}

const std::vector<const ParameterRow*>& rowsByControlStacking()
{
    // Sorted once, on the first call; the returned reference stays valid for later calls.
    static const auto rows = sortedBy (&ParameterRow::stacking, [] (const ParameterRow& r) { return r.control != ControlKind::none; });
    return rows;
}

const std::vector<const ParameterRow*>& rowsByLabelStacking()
{
    static const auto rows = sortedBy (&ParameterRow::labelStacking, [] (const ParameterRow& r) { return ! r.label.empty(); });
    return rows;
}

juce::RangedAudioParameter& parameterOf (const ParameterRow& row, const juce::Array<juce::AudioProcessorParameter*>& parameters)
{
    // The distance from the table's start is the index, so the third row gives 2.
    const auto index = (int) (&row - parameterTable().data());
    auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[index]);
    // The ID comparison catches a processor whose parameters are not in table order, in debug
    // builds.
    jassert (p != nullptr && p->getParameterID() == juce::String (row.id));
    return *p;
}

} // namespace zp
