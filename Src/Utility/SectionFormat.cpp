/*
 * Writes the style of a heading number as an XML fragment, reads it back and compares two styles.
 * Texts are GBK in memory and UTF-8 in the fragment, except sample, which keeps its encoding both
 * ways. Read accepts an item only if it opens before the closing tag, so an item absent here is
 * not taken from a later fragment.
 */
#include "Utility/SectionFormat.h"

#include "CodeTrans/CodeTrans.h"
#include "Utility/ItemValue.h"
#include "Utility/XmlEscape.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


// The value of the first <sName> item of the text when it opens before pEnd.
bool ItemBefore(const char* sXml, const char* pEnd, const char* sName, std::string& sValue)
{
    // The closing bracket is part of the search, so a longer tag name with the same beginning does
    // not match.
    const std::string sOpen = std::string("<") + sName + ">";
    const char* pOpen = strstr(sXml, sOpen.c_str());
    if (!pOpen || pOpen >= pEnd) return false;
    GetXMLItemValue(pOpen, sName, sValue);
    return true;
}

// Leaves sField alone when the item is absent. Unescaping comes before the conversion to GBK
// because Write converts first and escapes last.
void ReadText(const char* sXml, const char* pEnd, const char* sName, std::string& sField, bool bFromUTF8)
{
    std::string sValue;
    if (!ItemBefore(sXml, pEnd, sName, sValue)) return;
    sValue = XmlUnescape(sValue);
    if (bFromUTF8)
        UTF8ToANSI(sValue.c_str(), sField);
    else
        sField = sValue;
}

// An absent item leaves nField alone, so Read sets a default before each call; an item without
// digits gives 0 through atoi.
void ReadInt(const char* sXml, const char* pEnd, const char* sName, int& nField)
{
    std::string sValue;
    if (ItemBefore(sXml, pEnd, sName, sValue)) nField = atoi(sValue.c_str());
}

}  // namespace

void _tSection_Format::Write(std::string& sXml) const
{
    if (num_format == -1) return;
    char sNum[32];
    sXml += "\r\n<section_format>";
    sXml += "\r\n\t<prefix>" + XmlEscape(Utf8FromGbk(prefix)) + "</prefix>";
    // Left out at -1, which Read puts back when it finds no such item.
    if (chapter_format != -1) {
        snprintf(sNum, sizeof sNum, "%d", chapter_format);
        sXml += std::string("\r\n\t<chapter_format>") + sNum + "</chapter_format>";
    }
    sXml += "\r\n\t<section_sep>" + XmlEscape(Utf8FromGbk(section_sep)) + "</section_sep>";
    snprintf(sNum, sizeof sNum, "%d", num_format);
    sXml += std::string("\r\n\t<num_format>") + sNum + "</num_format>";
    sXml += "\r\n\t<post>" + XmlEscape(Utf8FromGbk(post)) + "</post>";
    snprintf(sNum, sizeof sNum, "%d", level);
    sXml += std::string("\r\n\t<level>") + sNum + "</level>";
    snprintf(sNum, sizeof sNum, "%d", section_type);
    sXml += std::string("\r\n\t<section_type>") + sNum + "</section_type>";
    sXml += "\r\n\t<sample>" + XmlEscape(sample) + "</sample>";
    sXml += "\r\n</section_format>\r\n";
}

const char* _tSection_Format::Read(const char* sXml)
{
    if (!sXml) return nullptr;
    const char* pEnd = strstr(sXml, "</section_format>");
    if (!pEnd) return nullptr;
    // An absent text item keeps what the record held before, unlike the numbers, so a reused
    // record can carry old texts over.
    ReadText(sXml, pEnd, "prefix", prefix, true);
    chapter_format = -1;
    ReadInt(sXml, pEnd, "chapter_format", chapter_format);
    ReadText(sXml, pEnd, "section_sep", section_sep, true);
    num_format = -1;
    ReadInt(sXml, pEnd, "num_format", num_format);
    ReadText(sXml, pEnd, "post", post, true);
    level = 0;
    ReadInt(sXml, pEnd, "level", level);
    section_type = 0;
    ReadInt(sXml, pEnd, "section_type", section_type);
    ReadText(sXml, pEnd, "sample", sample, false);
    return pEnd + 11;
}

// Assigning a fresh record would wipe error_id, so it is swapped out first and back afterwards.
void _tSection_Info::reset()
{
    std::string sError;
    sError.swap(error_id);
    *this = _tSection_Info();
    error_id.swap(sError);
}

// section_type and sample are not compared: a caption and a heading numbered alike have the same
// format.
bool _tSection_Info::IsSameFormat(const _tSection_Format& format) const
{
    return num_format == format.num_format && chapter_format == format.chapter_format && level == format.level &&
           section_sep == format.section_sep && prefix == format.prefix && post == format.post;
}

bool IsSameFormat(_tSection_Info a, _tSection_Info b) { return a.IsSameFormat(b); }
