/*
 * Finds out what a parser reads by feeding it marked XML and listening to the names it asks for.
 * Each element carries its number in an extra attribute that survives the trip through text, so a
 * question heard by the Recorder can be traced to its element. learn repeats this on a growing
 * document until nothing new is heard; useOfExample does it once and reports the names not asked
 * for; layoutNamesAskedWhile collects layout names during a callback.
 */
#include "ParserVocabulary.h"

#include "config/XmlNameObserver.h"

#include <algorithm>

namespace
{
    /** The attribute that tells the recorder which element of the generated text it is looking at. */
    const char* const nodeAttribute = "zpDocNode";
    const char* const probeName = "zpDocProbe";

    class Recorder final : public zp::XmlNameObserver
    {
    public:
        // Leaving scope installs null, not the observer that was there before, so Recorders must
        // not overlap: an inner one would cut off the outer.
        Recorder() { install (this); }
        ~Recorder() override { install (nullptr); }

        void elementNameAsked (const juce::XmlElement& element, const char* name) override
        {
            namesAsked.emplace_back (nodeOf (element), name);
        }

        void attributeAsked (const juce::XmlElement& element, const char* name) override
        {
            attributesAsked.emplace_back (nodeOf (element), name);
        }

        void layoutElementAsked (const std::string& name) override
        {
            layoutNames.insert (name);
        }

        std::vector<std::pair<int, std::string>> namesAsked, attributesAsked;
        std::set<std::string> layoutNames;

    private:
        static int nodeOf (const juce::XmlElement& element)
        {
            // An element without the mark gives -1, which learn skips and which matches no element
            // in useOfExample.
            return element.getIntAttribute (nodeAttribute, -1);
        }
    };

    std::string parentOf (const std::string& path)
    {
        const auto slash = path.rfind ('/');
        return slash == std::string::npos ? std::string() : path.substr (0, slash);
    }

    std::string join (const std::string& parent, const std::string& name)
    {
        return parent.empty() ? name : parent + "/" + name;
    }

    /** The element at the path with every known child and a probe, numbering each in nodes. */
    std::unique_ptr<juce::XmlElement> grow (const ParserVocabulary& v, const std::string& path, const std::string& name,
                                            std::vector<std::string>& nodes)
    {
        auto e = std::make_unique<juce::XmlElement> (juce::String (name));
        // The number is the size before the push, so nodes[number] is this element's path. An
        // Instrument without known children gets 0 and its probe, "Instrument/?", gets 1.
        e->setAttribute (nodeAttribute, (int) nodes.size());
        nodes.push_back (path);

        if (name == probeName)
            return e;

        if (const auto it = v.children.find (path); it != v.children.end())
            for (const auto& child : it->second)
                e->addChildElement (grow (v, join (path, child), child, nodes).release());

        e->addChildElement (grow (v, join (path, "?"), probeName, nodes).release());
        return e;
    }

    /** Every element below and including e; text is not an element. */
    template <typename Fn>
    void forEachElement (juce::XmlElement& e, Fn&& fn)
    {
        if (e.isTextElement())
            return;

        fn (e);

        for (auto* child : e.getChildIterator())
            forEachElement (*child, fn);
    }
}

std::vector<std::string> ParserVocabulary::paths() const
{
    std::vector<std::string> result;
    std::vector<std::string> pending { "" };

    while (! pending.empty())
    {
        const auto parent = pending.front();
        pending.erase (pending.begin());

        if (const auto it = children.find (parent); it != children.end())
        {
            for (const auto& child : it->second)
            {
                result.push_back (join (parent, child));
                pending.push_back (result.back());
            }
        }
    }

    return result;
}

std::vector<std::string> ParserVocabulary::pathsEndingWith (const std::string& name) const
{
    std::vector<std::string> found;

    // The slash demands a whole last name: "Patch" finds "Instrument/Patches/Patch" but not a path
    // ending in "/SubPatch". The size test comes first to keep the offset from wrapping below
    // zero.
    for (const auto& path : paths())
        if (path == name || (path.size() > name.size() && path.compare (path.size() - name.size() - 1, std::string::npos, "/" + name) == 0))
            found.push_back (path);

    return found;
}

ParserVocabulary ParserVocabulary::learn (const ParseText& parse)
{
    ParserVocabulary v;

    // Each round adds at least one name; real configurations have a few dozen.
    for (int round = 0; round < 1000; ++round)
    {
        std::vector<std::string> nodes;
        const auto& top = v.children[""];
        // The first round knows no document name and sends a lone probe with the path "?". Its
        // parent path is "", so the names asked of it land in children[""], and later rounds build
        // from the first of those.
        const auto document = top.empty() ? grow (v, "?", probeName, nodes) : grow (v, top.front(), top.front(), nodes);

        Recorder recorder;
        parse (document->toString().toStdString());

        bool learnt = false;

        for (const auto& [node, name] : recorder.namesAsked)
        {
            if (node < 0)
                continue;

            // A name asked of an element is one the parser looks for in that place, so it belongs
            // to the children of the element's parent.
            auto& names = v.children[parentOf (nodes[(size_t) node])];

            if (std::find (names.begin(), names.end(), name) == names.end())
            {
                names.push_back (name);
                learnt = true;
            }
        }

        // Probes are skipped, as they stand for no real element. The insert is left of the || so
        // that it runs even when learnt is already true.
        for (const auto& [node, name] : recorder.attributesAsked)
            if (node >= 0 && nodes[(size_t) node].back() != '?')
                learnt = v.attributes[nodes[(size_t) node]].insert (name).second || learnt;

        if (! learnt)
            return v;
    }

    return v;
}

ExampleUse useOfExample (const juce::XmlElement& example, const ParseText& parse)
{
    // The marks go into a copy, so the caller's example stays as it was; elements points into that
    // copy, indexed by number.
    juce::XmlElement numbered (example);
    std::vector<juce::XmlElement*> elements;

    forEachElement (numbered, [&elements] (juce::XmlElement& e)
    {
        e.setAttribute (nodeAttribute, (int) elements.size());
        elements.push_back (&e);
    });

    Recorder recorder;
    parse (numbered.toString().toStdString());

    ExampleUse use;

    for (size_t i = 0; i < elements.size(); ++i)
    {
        const auto& e = *elements[i];
        const auto tag = e.getTagName().toStdString();
        const auto asked = [&] (const std::vector<std::pair<int, std::string>>& list, const std::string& name)
        {
            return std::find (list.begin(), list.end(), std::make_pair ((int) i, name)) != list.end();
        };

        // Both checks go by element number: a name read on one element does not excuse another of
        // the same tag that was passed over.
        if (! asked (recorder.namesAsked, tag))
            use.unreadElements.push_back (tag);

        for (int a = 0; a < e.getNumAttributes(); ++a)
        {
            const auto attribute = e.getAttributeName (a).toStdString();

            if (attribute != nodeAttribute && ! asked (recorder.attributesAsked, attribute))
                use.unreadAttributes.push_back (tag + "." + attribute);
        }
    }

    return use;
}

std::set<std::string> layoutNamesAskedWhile (const std::function<void()>& build)
{
    Recorder recorder;
    build();
    return recorder.layoutNames;
}
