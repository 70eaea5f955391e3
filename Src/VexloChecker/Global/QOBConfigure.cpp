/*
 * Loads the checker's switches from a JSON file into global settings and keeps the knowledge-graph
 * log. LoadQOBConfigre reads and parses the whole file before it sets a switch, so a failed load
 * changes none. OpenKG, WriteKG and CloseKG share the one global file handle, and notes are
 * dropped while it is null.
 */
#include "VexloChecker/Global/QOBConfigure.h"

#include <strings.h>

#include <ctime>
#include <string>

#include "Utility/FileUtility.h"
#include "Utility/Global.h"
#include "Utility/JsonWriter.h"
#include "Utility/Log.h"
#include "Utility/Settings.h"

FILE* g_fpKG = nullptr;

namespace {

// A member as text: strings as they are, numbers and booleans printed,
// anything else (missing, null, object, array) empty.
std::string MemberText(const Json::Value& root, const char* sName) {
    // Reading a missing member of a const object gives a null value and adds nothing; the caller
    // has made sure that root is an object.
    const Json::Value& v = root[sName];
    if (v.isString() || v.isNumeric() || v.isBool()) return v.asString();
    return std::string();
}

bool Is(const Json::Value& root, const char* sName, const char* sWord) {
    return strcasecmp(MemberText(root, sName).c_str(), sWord) == 0;
}

}  // namespace

bool LoadQOBConfigre(const char* sConfigFile) {
    std::string sPath = sConfigFile ? sConfigFile : "";
    std::string sText;
    Json::Value root;
    bool bRead = !sPath.empty() && ReadFile(sPath.c_str(), sText) > 0 &&
                 ParseJsonStr(sText.data(), sText.data() + sText.size(), root) && root.isObject();
    if (!bRead) {
        FailWithHostText("Failed reading file ", sPath);
        return false;
    }
    // These two are assigned either way, so a reload can turn them on again, while the switches
    // below are only ever set to true.
    g_bPunctionCheck = !Is(root, "PunctionCheck", "off");
    g_bFormatCheck = !Is(root, "FormatCheck", "off");
    if (Is(root, "OCR", "on")) g_bOCR = true;
    if (Is(root, "FilterCheck", "on")) g_bFilteringCheck = true;
    if (Is(root, "SpellCheck", "on")) {
        g_bSpellingCheck = true;
        g_sSpellingHostIP = MemberText(root, "SpellCheckIP");
    }
    if (Is(root, "CountryDetect", "on")) g_bCountryDetect = true;
    if (root["RevisionAuthor"].isString()) g_sRevisionAuthor = root["RevisionAuthor"].asString();
    return true;
}

bool OpenKG(const char* sPath) {
    // Closing comes first, so after a failed open the log is off rather than still writing to the
    // old file.
    CloseKG();
    g_fpKG = sPath ? fopen(sPath, "at+") : nullptr;
    return g_fpKG != nullptr;
}

void CloseKG() {
    if (g_fpKG) fclose(g_fpKG);
    // Set to null so that a second call does nothing.
    g_fpKG = nullptr;
}

void WriteKG(const char* sNote) {
    FILE* fp = g_fpKG;
    if (!fp) return;
    time_t tNow = time(nullptr);
    struct tm tmNow;
    localtime_r(&tNow, &tmNow);
    char sTime[32];
    strftime(sTime, sizeof(sTime), "%Y-%m-%d %H:%M:%S", &tmNow);
    // One formatted write per note keeps lines whole across threads.
    fprintf(fp, "[%s]\t%s\n", sTime, sNote ? sNote : "");
    // Flushed per note, so the line has left the program's buffer even if the process ends
    // abruptly.
    fflush(fp);
}
