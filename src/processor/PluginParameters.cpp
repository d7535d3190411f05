#include "PluginParameters.h"
#include "ParameterTable.h"

std::vector<std::unique_ptr<juce::RangedAudioParameter>> PluginParameters::create()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> owners;
    owners.reserve (numParameters);

    for (const auto& row : zp::parameterTable())
    {
        owners.push_back (zp::createParameter (row));
        row.fill (*this, *owners.back(), row.index);
    }

    jassert ((int) owners.size() == numParameters);
    return owners;
}

juce::StringArray PluginParameters::controllerNames()
{
    return {
        "000-Bank Select", "001-Modulation Wheel", "002-Breath Contoller", "003-Undefined",
        "004-Foot Controller", "005-Portamento Time", "006-Data Entry MSB", "007-Main Volume",
        "008-Balance", "009-Undefined", "010-Pan", "011-0Ch",
        "012-Effect Control 1", "013-Effect Control 2", "014-Undefined", "015-Undefined",
        "016-General Purpose", "017-General Purpose", "018-General Purpose", "019-General Purpose",
        "020-Undefined", "021-Undefined", "022-Undefined", "023-Undefined",
        "024-Undefined", "025-Undefined", "026-Undefined", "027-Undefined",
        "028-Undefined", "029-Undefined", "030-Undefined", "031-Undefined",
        "032-LSB for Controller 000", "033-LSB for Controller 001", "034-LSB for Controller 002", "035-LSB for Controller 003",
        "036-LSB for Controller 004", "037-LSB for Controller 005", "038-LSB for Controller 006", "039-LSB for Controller 007",
        "040-LSB for Controller 008", "041-LSB for Controller 009", "042-LSB for Controller 010", "043-LSB for Controller 011",
        "044-LSB for Controller 012", "045-LSB for Controller 013", "046-LSB for Controller 014", "047-LSB for Controller 015",
        "048-LSB for Controller 016", "049-LSB for Controller 017", "050-LSB for Controller 018", "051-LSB for Controller 019",
        "052-LSB for Controller 020", "053-LSB for Controller 021", "054-LSB for Controller 022", "055-LSB for Controller 023",
        "056-LSB for Controller 024", "057-LSB for Controller 025", "058-LSB for Controller 026", "059-LSB for Controller 027",
        "060-LSB for Controller 028", "061-LSB for Controller 029", "062-LSB for Controller 030", "063-LSB for Controller 031",
        "064-Damper Pedat (Sustain)", "065-Portamento", "066-Sostenuto", "067-Soft Pedal",
        "068-Legato Footswitch", "069-Hold 2", "070-Sound Controller 1", "071-Sound Controller 2",
        "072-Sound Controller 3", "073-Sound Controller 4", "074-Sound Controller 5", "075-Sound Controller 6",
        "076-Sound Controller 7", "077-Sound Controller 8", "078-Sound Controller 9", "079-Sound Controller 10",
        "080-General Purpose", "081-General Purpose", "082-General Purpose", "083-General Purpose",
        "084-Portamento Control", "085-Undefined", "086-Undefined", "087-Undefined",
        "088-Undefined", "089-Undefined", "090-Undefined", "091-Effects 1 Depth",
        "092-Effects 2 Depth", "093-Effects 3 Depth", "094-Effects 4 Depth", "095-Effects 5 Depth",
        "096-Data Increment", "097-Data Decrement", "098-Non-Registered Parameter Number LSB", "099-Non-Registered Parameter Number MSB",
        "100-Registered Parameter Number LSB", "101-Registered Parameter Number MSB", "102-Undefined", "103-Undefined",
        "104-Undefined", "105-Undefined", "106-Undefined", "107-Undefined",
        "108-Undefined", "109-Undefined", "110-Undefined", "111-Undefined",
        "112-Undefined", "113-Undefined", "114-Undefined", "115-Undefined",
        "116-Undefined", "117-Undefined", "118-Undefined", "119-Undefined",
        "120-Undefined", "121-Reset All Controllers", "122-Local Control", "123-All Notes Off",
        "124-Omni Off", "125-Omni On", "126-Mono On (Poly Off)", "127-Poly On (Mono Off)"
    };
}
