#ifndef QV_QOB_QOBAGENTPROPOSE_H
#define QV_QOB_QOBAGENTPROPOSE_H

// The rule agent's narrowing of crowded index slots. A token proposes every
// posting of its slot, and a slot such as a colon or a tag element ("/m")
// holds a posting of nearly every rule that names it. Most of those rules
// are gated: only the matcher runs them and their first block is a list of
// plain words (no tag, attribute or negation), so the first thing the
// matcher asks (BlockMayMatch) is whether one of those words is in the
// paragraph, and it fails at every token when none is. The plan knows, per
// word, the rules it gates; a paragraph then tries, at a crowded slot, the
// postings of rules that are not gated and of gated rules one of whose
// words it holds, in index order. Hits, their order and the scan's result
// stay what trying every posting gives.

#include <vector>

#include "QOB/QOBAgent.h"

// Whether the paragraph scan hands the postings of a rule of this action and
// field to the matcher and to nothing else (defined beside that dispatch).
bool RunsOnMatcherOnly(unsigned int nAction, unsigned int nField);

struct CQOBAgent::ProposalPlan {
    unsigned int build = 0;           // the set's m_nBuild this plan describes
    std::vector<int> vecSlotCrowd;    // per slot: its index among crowded slots, or -1
    // Per crowded slot: positions of its postings whose rule is not gated
    // (ascending), from vecOpenStart[c] to vecOpenStart[c + 1].
    std::vector<int> vecOpenStart, vecOpen;
    // Per word id: the gated rules whose first block holds it.
    std::vector<int> vecWordStart, vecWordRules;
    // Per rule: its postings in crowded slots, (crowded slot, position).
    std::vector<int> vecRuleStart;
    std::vector<std::pair<int, int>> vecRulePostings;
    // Per rule: how far back its first block may lie when gated, else -1.
    std::vector<int> vecGatedSpan;
    int nMaxGatedSpan = -1;  // the largest of them
};

struct CQOBAgent::ProposalState {
    unsigned int build = 0;                 // the plan build the lists are sized for
    unsigned int stamp = 0;                 // the paragraph under way
    std::vector<unsigned int> vecRuleSeen;  // per rule: stamp when found active
    std::vector<int> vecActive;             // gated rules the paragraph may match
    bool bBucketed = false;                 // active postings sorted into vecGated
    std::vector<unsigned int> vecGatedStamp, vecReadyStamp;  // per crowded slot
    std::vector<std::vector<int>> vecGated;                 // active gated positions
    std::vector<std::vector<int>> vecList;                  // what is proposed
    // Per gated rule: (stamp, token) of the latest first-block word met;
    // tokens before nNoted have been looked at.
    std::vector<std::pair<unsigned int, int>> vecRuleLast;
    int nNoted = 0;
    // The gated rules in reach of one token, found by looking back over
    // the tokens (vecReachSeen: nReachStamp when found), and that token's
    // list.
    std::vector<unsigned int> vecReachSeen;
    unsigned int nReachStamp = 0;
    std::vector<int> vecReach, vecReachList;
};

#endif
