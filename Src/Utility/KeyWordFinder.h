#ifndef QV_UTILITY_KEYWORDFINDER_H
#define QV_UTILITY_KEYWORDFINDER_H

// CKeyWordFinder: the statistics engine behind keywords, new words,
// summaries, fingerprints and document extraction. It is fed segmented and
// tagged GBK text and keeps one candidate record per distinct word.
// Only construction is here so far; scanning and scoring come with the
// keyword services.

class CUnigram;

class CKeyWordFinder {
public:
    // pUnigram: the core word frequencies (borrowed). sUserDefPos: the user
    // entity-type tags joined by "#", or null. nFuncRequired: function mask.
    CKeyWordFinder(CUnigram* pUnigram, const char* sUserDefPos, unsigned int nFuncRequired);
    ~CKeyWordFinder();
    CKeyWordFinder(const CKeyWordFinder&) = delete;
    CKeyWordFinder& operator=(const CKeyWordFinder&) = delete;

    unsigned int GetFuncRequired() const { return m_nFuncRequired; }

    // Mask bit set in the finders of the engine's own services.
    static const unsigned int kFuncKeyWords = 0x8;

private:
    unsigned int m_nFuncRequired;
    CUnigram* m_pUnigram;
};

#endif
