#ifndef QV_MOODLENS_SENTIMENTCONFIG_H
#define QV_MOODLENS_SENTIMENTCONFIG_H

// The records of a sentiment configuration file (root "QVSentiment-Config"):
// event categories with their object (brand) words, a negation word set and
// the removal lists. Lists stay one text of words separated by "|".

#include <cstdint>
#include <map>
#include <string>

struct ConfigCategory {
    struct Sentimentword {
        std::string advantage;
        std::string disadvantage;
        std::string negative;
    };
    std::string description;
    std::string brandword;
    std::string featureword;
    Sentimentword sentimentword;
};

struct Config {
    struct WordSet {
        std::string tag;
        std::string words;
    };
    struct Remove {
        std::string sentenceDescription;
        std::string removeSentence;
        std::string wordDescription;
        std::string removeWord;
    };
    std::map<int32_t, ConfigCategory> categories;
    WordSet wordset;
    Remove remove;
};

#endif
