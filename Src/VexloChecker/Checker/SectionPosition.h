#ifndef QV_VEXLOCHECKER_CHECKER_SECTIONPOSITION_H
#define QV_VEXLOCHECKER_CHECKER_SECTIONPOSITION_H

#include <string>

// One chapter or section heading found by the structure scan.
struct SectionPostion {
    int level = 0;        // 1 chapter, 2 section, 3 and 4 subsections
    int order = 0;        // its number's value (a chapter's corrected value)
    unsigned int nID = 0; // paragraph id of the heading
    // The number as a prefix of what lies below: "3" for chapter 3, "3.2"
    // for section 3.2 (chapter part, separator and number as written).
    std::string chap_id;

    SectionPostion(int level_in, int order_in, unsigned int nID_in, const char* chap)
        : level(level_in), order(order_in), nID(nID_in), chap_id(chap ? chap : "") {}
    SectionPostion(const SectionPostion&) = default;
    SectionPostion(SectionPostion&&) = default;
    SectionPostion& operator=(const SectionPostion&) = default;
    SectionPostion& operator=(SectionPostion&&) = default;
    ~SectionPostion() = default;
};

#endif
