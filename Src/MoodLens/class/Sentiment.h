#ifndef QV_MOODLENS_SENTIMENT_H
#define QV_MOODLENS_SENTIMENT_H

// The sentiment engine: cuts texts into sentences, scores each sentence from
// the tags its words carry in the segmenter's dictionaries (a number is a
// weight; "Neg", "Object" and "RemSent" are markers), and builds the result
// XML per object word, per configuration file or for a whole text.
//
// Texts arrive in the host's encoding (the code given to ST_Init); the
// engine converts each one to GBK once, works in GBK, and converts its
// results back. The segmenter itself always runs on GBK.

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MoodLens/class/SentimentConfig.h"

class CCodeTran;

// The score of one sentence.
struct ProcSentResult {
    std::string clue;               // the sentence with markup, or empty
    double positive = 0;            // sum of the weights above 0
    double negative = 0;            // sum of the weights at or below 0
    std::set<std::string> objects;  // object words met, byte order
};

// Adds a weight to a sum, which saturates at the double's bound.
void AddWeight(double& dSum, double dWeight);

// The pieces of sText between occurrences of sDelimiter (plain byte
// search); empty pieces only with bKeepEmpty. An empty delimiter gives the
// whole text.
std::vector<std::string> Split(const std::string& sText, const std::string& sDelimiter, bool bKeepEmpty);
// Every occurrence of sFrom replaced, each search from the start of the text
// (sTo must not hold sFrom; an empty sFrom changes nothing).
std::string& ReplaceAll(std::string& sText, const std::string& sFrom, const std::string& sTo);
// Every occurrence replaced, each search going on behind the inserted text.
std::string& ReplaceAllDistinct(std::string& sText, const std::string& sFrom, const std::string& sTo);

// The number at the start of the text, by formatted stream extraction
// (leading blanks skipped; "3x" gives 3; nothing readable gives T()).
template <typename T>
T ConvertFromString(const std::string& sText)
{
    std::istringstream in(sText);
    T value{};
    in >> value;
    return value;
}

class Sentiment {
public:
    // The encoding of a text as the cutting sees it.
    enum TextCode { kTextGBK, kTextUTF8, kTextBig5 };

    // pTranslator: the library's translator of codes 1 to 5 (not owned;
    // null for the other codes).
    Sentiment(const std::string& sDataPath, int nEncodeType, CCodeTran* pTranslator = nullptr);
    virtual ~Sentiment();
    Sentiment(const Sentiment&) = delete;
    Sentiment& operator=(const Sentiment&) = delete;

    // Starts (or joins) the segmenter on the folder: 1, or 0 with
    // " KALPE Segment init failed! In Data Path=<folder>" added to the last
    // error and written to the error file. Every 1 is matched by one Exit.
    static int Init(const std::string& sFolder, int nEncodeType);
    // Drops this engine's use of the segmenter; 1 when it was running.
    static int Exit();

    // Sentences of a text in the host encoding, in that encoding: quote
    // marks removed, cut at every sentence end, empty pieces dropped.
    std::vector<std::string> CutContentToSentences(const std::string& sText) const;
    // The same for a text whose encoding is known.
    static std::vector<std::string> CutSentences(const std::string& sText, TextCode eCode);

    // Scores one GBK sentence; the clue is built when bAlwaysClue or when an
    // object word remains seen at the end.
    ProcSentResult ProcessSentence(const std::string& sSentenceGBK, bool bAlwaysClue) const;

    // ---- results (SentimentResult.cpp); texts in and out in the host encoding
    // The result XML for the objects; nCount gets the clue blocks written.
    std::string GetMultiObjectResult(const char* sTitle, const char* sContent,
                                     const std::vector<std::string>& vecObjects, int& nCount);
    // The result XML for the objects of a configuration file; "" when none
    // was found. sConfigPath is opened as given (already GBK).
    std::string GetMultiObjectResult(const char* sTitle, const char* sContent, const std::string& sConfigPath);
    // The whole text as one sentence, clue forced.
    std::string GetSentenceResult(const char* sText) const;
    // (negative + positive) / (positive - negative) of the whole text as one
    // sentence; 0 when it holds no weight.
    double GetSentimentPoint(const char* sText) const;

    // The configuration file (SentimentConfig.cpp).
    Config ReadConfig(const std::string& sPath) const;

    // ---- dictionaries (SentimentResult.cpp)
    // Field-dictionary import of a file of host-encoded "word tag" lines.
    unsigned int ImportUserDict(const char* sFile, bool bOverwrite) const;
    // Removes host-encoded user words; the count removed (going on past a
    // word not found), or -1 when a requested save fails.
    int DelUsrWord(const std::vector<std::string>& vecWords, bool bSave) const;
    int DelUsrWord(const std::string& sWord, bool bSave) const;
    // The last error text (UTF-8 for codes 1, 4 and -1), owned by the store.
    // Called inside a live call only.
    const char* GetLastErrMsg() const { return LastErrorMessage(encodeType, true); }
    // bLive: inside a live call, when the segmenter's store may be used.
    static const char* LastErrorMessage(int nEncodeType, bool bLive);

    // ---- encodings of the host
    // A host text in GBK: control characters and invalid sequences become
    // '?', so the text is safe inside XML.
    std::string ToGBK(const std::string& sText) const;
    std::string ToGBK(const std::string& sText, TextCode eCode) const;
    // A GBK result in the host encoding.
    std::string FromGBK(const std::string& sGBK) const;
    // How the cutting reads a host text (detected under code -1).
    TextCode CodeOf(const std::string& sText) const;
    // The declaration's name of the output encoding.
    const char* EncodingName() const;

    const std::string& DataPath() const { return dataPath; }
    int EncodeType() const { return encodeType; }

    const std::string tagNeg = "Neg";
    const std::string tagTran = "Tran";
    const std::string tagObject = "Object";
    const std::string tagRemWord = "RemWord";
    const std::string tagRemSent = "RemSent";

private:
    std::string dataPath;
    int encodeType;
    CCodeTran* m_pTranslator;
};

#endif
