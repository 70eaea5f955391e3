// The configuration reader.

#include <fstream>

#include <pugixml.hpp>

#include "MoodLens/class/Sentiment.h"
#include "Utility/FileUtility.h"

namespace {

// The text of the element's first text or character-data child; "" when
// the element is missing.
std::string TextOf(const pugi::xml_node& node)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) return child.value();
    return std::string();
}

// The first child "remove" whose "tag" is sTag.
pugi::xml_node RemoveList(const pugi::xml_node& outer, const char* sTag)
{
    for (pugi::xml_node child = outer.child("remove"); child; child = child.next_sibling("remove"))
        if (std::string(child.attribute("tag").value()) == sTag) return child;
    return pugi::xml_node();
}

}  // namespace

Config Sentiment::ReadConfig(const std::string& sPath) const
{
    Config config;
    pugi::xml_document doc;
    // Opened here, not by the XML reader: a folder must read as no file.
    std::ifstream in;
    if (!OpenToRead(sPath, in) || !doc.load(in)) return config;
    const pugi::xml_node root = doc.child("QVSentiment-Config");
    if (!root) return config;

    for (pugi::xml_node node = root.child("eventcategory").first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::string(node.name()) != "category") continue;
        ConfigCategory category;
        category.description = TextOf(node.child("description"));
        category.brandword = TextOf(node.child("brandword"));
        category.featureword = TextOf(node.child("featureword"));
        const pugi::xml_node words = node.child("sentimentword");
        category.sentimentword.advantage = TextOf(words.child("advantage"));
        category.sentimentword.disadvantage = TextOf(words.child("disadvantage"));
        category.sentimentword.negative = TextOf(words.child("negative"));
        // A later category of the same id replaces the earlier one.
        config.categories[node.attribute("id").as_int(0)] = category;
    }

    const pugi::xml_node set = root.child("wordset").child("set");
    config.wordset.tag = set.attribute("tag").value();
    config.wordset.words = TextOf(set);

    const pugi::xml_node remove = root.child("remove");
    const pugi::xml_node sentence = RemoveList(remove, "sentence");
    config.remove.sentenceDescription = TextOf(sentence.child("description"));
    config.remove.removeSentence = TextOf(sentence.child("removeSentence"));
    const pugi::xml_node word = RemoveList(remove, "word");
    config.remove.wordDescription = TextOf(word.child("description"));
    config.remove.removeWord = TextOf(word.child("removeWord"));
    return config;
}
