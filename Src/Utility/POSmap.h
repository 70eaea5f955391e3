#ifndef QV_UTILITY_POSMAP_H
#define QV_UTILITY_POSMAP_H

// Tag ids to tag names and back, from a text file with one tag per line
// (the first token of a line; the n-th tag has id n). 255 means no tag.

#include <cstdint>
#include <string>
#include <vector>

class CPOSmap {
public:
    CPOSmap();
    virtual ~CPOSmap();

    // Replaces the map by the file's tags; false (map kept) when the name is
    // null or the file cannot be opened. Tags beyond the 255th are dropped,
    // names are cut to 15 bytes.
    bool Load(const char* sFilename);

    // Id of the first tag equal to the name without regard to ASCII case;
    // 255 for a null, empty or unknown name.
    unsigned char GetID(const char* sPOS) const;
    // The tag name, or the default "n" for an id the map does not hold.
    const char* GetPOS(unsigned char nID) const;
    // Copies the name (true) or "n" (false) into a buffer of at least 16 bytes.
    bool GetPOS(unsigned char nID, char* sPOS) const;
    unsigned char GetItemCount() const { return m_nItemCount; }

    static const size_t kMaxNameLen = 15;

private:
    // Names with ASCII case folded, in an open-addressed table: a segmenter
    // asks for the id of every user word's tag.
    struct Slot {
        uint64_t key[2] = {0, 0};
        int id = -1;
    };
    std::vector<Slot> m_vecIndex;

    std::vector<std::string> m_pData;
    char m_pDefaultPos[100];
    unsigned char m_nItemCount = 0;
};

#endif
