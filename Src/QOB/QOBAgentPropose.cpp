// The rule agent's narrowing of crowded index slots (QOBAgentPropose.h).

#include "QOB/QOBAgentPropose.h"

#include <algorithm>
#include <iterator>

#include "QOB/QOB.h"
#include "Utility/IntArray.h"

namespace {

// Slots with fewer postings are tried whole: narrowing them costs more
// than the matcher's own first test.
constexpr int kCrowded = 16;
// When no gated rule reaches further back than this many tokens, the rules
// in reach of a token are found by looking back over the tokens: a crowded
// slot then lists only their postings instead of every active rule's.
constexpr int kReachWalk = 32;

}  // namespace

// Decides whether a missing first-block word is reason enough to skip rule nRule. One negated
// block, or one element that is negative or a tag, makes the answer false, as the plan files rules
// by plain word id. nRule is not checked here; Plan() keeps it within m_pRules.
bool CQOBAgent::IsGated(unsigned int nRule)
{
    const _tRule& rule = m_pQOB->m_pRules[nRule];
    if (!RunsOnMatcherOnly(rule.action_id, rule.field) || rule.knowledge.grids.empty() || rule.knowledge.grids[0].blocks.empty())
        return false;
    const _tBlock& first = rule.knowledge.grids[0].blocks[0];
    if (first.is_not) return false;
    for (int e = first.elems.start; e < first.elems.end; ++e) {
        const int v = m_pQOB->m_pIntArray->GetValue(e);
        if (v < 0 || IsTagElement(v)) return false;
    }
    return true;
}

// Builds the tables once per m_nBuild and returns the kept plan until that changes. Lists are
// gathered as nested vectors, then flattened into one array with a table of starts.
const CQOBAgent::ProposalPlan& CQOBAgent::Plan()
{
    if (m_pProposalPlan && m_pProposalPlan->build == m_pQOB->m_nBuild) return *m_pProposalPlan;
    std::unique_ptr<ProposalPlan> p(new ProposalPlan);
    ProposalPlan& plan = *p;
    plan.build = m_pQOB->m_nBuild;
    const unsigned int nRules = std::min<size_t>(m_pQOB->m_nRuleCount, m_pQOB->m_pRules.size());
    std::vector<char> vecGated(nRules, 0);
    std::vector<std::vector<int>> vecByWord;
    for (unsigned int r = 0; r < nRules; ++r) {
        if (!IsGated(r)) continue;
        vecGated[r] = 1;
        const _tBlock& first = m_pQOB->m_pRules[r].knowledge.grids[0].blocks[0];
        for (int e = first.elems.start; e < first.elems.end; ++e) {
            const size_t v = static_cast<size_t>(m_pQOB->m_pIntArray->GetValue(e));
            if (v >= vecByWord.size()) vecByWord.resize(v + 1);
            // Rules come in ascending order, so a repeat can only be the last entry: rule 3 with
            // the words 7, 9, 7 is listed once under 7.
            if (vecByWord[v].empty() || vecByWord[v].back() != static_cast<int>(r))
                vecByWord[v].push_back(static_cast<int>(r));
        }
    }
    // The leading 0 lets entry w run from start[w] to start[w + 1] without a special case: lists
    // of 0, 1 and 2 rules give the starts 0, 0, 1, 3.
    plan.vecWordStart.push_back(0);
    for (const std::vector<int>& v : vecByWord) {
        plan.vecWordRules.insert(plan.vecWordRules.end(), v.begin(), v.end());
        plan.vecWordStart.push_back(static_cast<int>(plan.vecWordRules.size()));
    }

    std::vector<std::vector<std::pair<int, int>>> vecByRule(nRules);
    plan.vecSlotCrowd.assign(m_pQOB->m_pIndex.size(), -1);
    plan.vecOpenStart.push_back(0);
    int nCrowded = 0;
    for (size_t s = 0; s < m_pQOB->m_pIndex.size(); ++s) {
        const _tQOBIndex& slot = m_pQOB->m_pIndex[s];
        // The smaller of the two counts keeps the loop below inside pData, even if df is larger.
        const int nPostings = std::min(slot.df, static_cast<int>(slot.pData.size()));
        if (nPostings < kCrowded) continue;
        const int c = nCrowded++;
        plan.vecSlotCrowd[s] = c;
        for (int j = 0; j < nPostings; ++j) {
            const int R = slot.pData[static_cast<size_t>(j)].knowledge_index;
            // A posting whose rule index is out of range stays open, so it is still proposed.
            // Positions are appended in ascending j, which the merges in Proposals() depend on.
            if (R >= 0 && static_cast<unsigned int>(R) < nRules && vecGated[static_cast<size_t>(R)])
                vecByRule[static_cast<size_t>(R)].emplace_back(c, j);
            else
                plan.vecOpen.push_back(j);
        }
        plan.vecOpenStart.push_back(static_cast<int>(plan.vecOpen.size()));
    }
    // Brief() stays inline in the scan's file; the records are read here.
    if (m_nCacheBuild != m_pQOB->m_nBuild || m_vecRuleBrief.size() < nRules) BuildRuleBriefs();
    plan.vecGatedSpan.assign(nRules, -1);
    for (unsigned int r = 0; r < nRules; ++r)
        if (vecGated[r]) {
            plan.vecGatedSpan[r] = m_vecRuleBrief[r].span;
            plan.nMaxGatedSpan = std::max(plan.nMaxGatedSpan, plan.vecGatedSpan[r]);
        }
    plan.vecRuleStart.push_back(0);
    for (const auto& v : vecByRule) {
        plan.vecRulePostings.insert(plan.vecRulePostings.end(), v.begin(), v.end());
        plan.vecRuleStart.push_back(static_cast<int>(plan.vecRulePostings.size()));
    }
    m_pProposalPlan = std::move(p);
    return *m_pProposalPlan;
}

// Prepares the state for one paragraph and must run before Proposals() and OutOfReach(), which use
// the plan without building it. Each scan depth has its own state, so a nested scan leaves the
// outer one's lists alone.
CQOBAgent::ProposalState& CQOBAgent::BeginProposals()
{
    const ProposalPlan& plan = Plan();
    const size_t nDepth = m_nScanDepth > 0 ? static_cast<size_t>(m_nScanDepth) : 1;
    while (m_vecProposalState.size() < nDepth) m_vecProposalState.emplace_back(new ProposalState);
    ProposalState& st = *m_vecProposalState[nDepth - 1];
    const size_t nRules = plan.vecRuleStart.size() - 1, nCrowded = plan.vecOpenStart.size() - 1;
    // Raising the stamp outdates the marks compared with it, so they need no clearing between
    // paragraphs. When it wraps to 0, or the plan's build or sizes differ, the marks return to 0
    // and the stamp to 1, so no old mark can equal a new stamp.
    if (st.build != plan.build || st.vecRuleSeen.size() != nRules || st.vecList.size() != nCrowded || ++st.stamp == 0) {
        st.build = plan.build;
        st.stamp = 1;
        st.vecRuleSeen.assign(nRules, 0);
        st.vecGatedStamp.assign(nCrowded, 0);
        st.vecReadyStamp.assign(nCrowded, 0);
        st.vecGated.assign(nCrowded, std::vector<int>());
        st.vecList.assign(nCrowded, std::vector<int>());
        st.vecRuleLast.assign(nRules, std::make_pair(0u, 0));
        st.vecReachSeen.assign(nRules, 0);
        st.nReachStamp = 0;
    }
    st.vecActive.clear();
    st.nNoted = 0;
    st.bBucketed = false;
    // Rules in reach are found by looking back: no active list is needed.
    if (plan.nMaxGatedSpan <= kReachWalk) return st;
    const size_t nWords = plan.vecWordStart.size() - 1;
    for (int id : m_vecTokenIds) {
        if (id < 0 || static_cast<size_t>(id) >= nWords) continue;
        for (int k = plan.vecWordStart[static_cast<size_t>(id)]; k < plan.vecWordStart[static_cast<size_t>(id) + 1]; ++k) {
            const int R = plan.vecWordRules[static_cast<size_t>(k)];
            // A rule with two of its words in the paragraph must enter vecActive once, or its
            // postings would be proposed twice.
            if (st.vecRuleSeen[static_cast<size_t>(R)] == st.stamp) continue;
            st.vecRuleSeen[static_cast<size_t>(R)] = st.stamp;
            st.vecActive.push_back(R);
        }
    }
    return st;
}

// Sets pBegin and pEnd to the positions in slot nSlot worth trying at token i, ascending. On false
// the slot is not crowded and the outputs are untouched. bReached tells that the rules' spans are
// already applied, so OutOfReach() would drop nothing more. The range points into the plan or st,
// and a look-back list lasts only until the next such call.
bool CQOBAgent::Proposals(ProposalState& st, size_t nSlot, int i, const int*& pBegin, const int*& pEnd,
                          bool& bReached)
{
    const ProposalPlan& plan = *m_pProposalPlan;
    if (nSlot >= plan.vecSlotCrowd.size() || plan.vecSlotCrowd[nSlot] < 0) return false;
    const size_t c = static_cast<size_t>(plan.vecSlotCrowd[nSlot]);
    const int* pOpen = plan.vecOpen.data() + plan.vecOpenStart[c];
    const int* pOpenEnd = plan.vecOpen.data() + plan.vecOpenStart[c + 1];
    bReached = plan.nMaxGatedSpan <= kReachWalk;
    if (bReached) {
        // A gated rule is in reach when one of its first-block words stands
        // within its span before i (OutOfReach's test, from the other side).
        if (++st.nReachStamp == 0) {
            st.vecReachSeen.assign(st.vecReachSeen.size(), 0);
            st.nReachStamp = 1;
        }
        st.vecReach.clear();
        const size_t nWords = plan.vecWordStart.size() - 1;
        const int nLast = std::min(i, static_cast<int>(m_vecScanResult.size()) - 1);
        // With no gated rule the largest span is -1, so nFrom becomes i + 1 and the walk is empty.
        const int nFrom = i > plan.nMaxGatedSpan ? i - plan.nMaxGatedSpan : 0;
        for (int t = nLast; t >= nFrom; --t) {
            const int id = m_vecScanResult[static_cast<size_t>(t)].word_id;
            if (id < 0 || static_cast<size_t>(id) >= nWords) continue;
            for (int k = plan.vecWordStart[static_cast<size_t>(id)]; k < plan.vecWordStart[static_cast<size_t>(id) + 1]; ++k) {
                const size_t R = static_cast<size_t>(plan.vecWordRules[static_cast<size_t>(k)]);
                const int nSpan = plan.vecGatedSpan[R];
                // The walk covers the largest span, so each rule is held to its own: at i = 20
                // with a largest span of 10, tokens 10 to 20 are visited, but a rule of span 3
                // counts only from token 17 on.
                if (t < (i > nSpan ? i - nSpan : 0) || st.vecReachSeen[R] == st.nReachStamp) continue;
                st.vecReachSeen[R] = st.nReachStamp;
                for (int q = plan.vecRuleStart[R]; q < plan.vecRuleStart[R + 1]; ++q)
                    if (static_cast<size_t>(plan.vecRulePostings[static_cast<size_t>(q)].first) == c)
                        st.vecReach.push_back(plan.vecRulePostings[static_cast<size_t>(q)].second);
            }
        }
        if (st.vecReach.empty()) {
            pBegin = pOpen;
            pEnd = pOpenEnd;
            return true;
        }
        // Postings were found in token order, while std::merge needs sorted input. Open positions
        // 0, 3, 5 and found ones 4, 1 give 0, 1, 3, 4, 5, the slot's own order.
        std::sort(st.vecReach.begin(), st.vecReach.end());
        st.vecReachList.clear();
        std::merge(pOpen, pOpenEnd, st.vecReach.begin(), st.vecReach.end(), std::back_inserter(st.vecReachList));
        pBegin = st.vecReachList.data();
        pEnd = st.vecReachList.data() + st.vecReachList.size();
        return true;
    }
    // Done for all crowded slots at the first one met, so a paragraph that meets none pays
    // nothing.
    if (!st.bBucketed) {
        st.bBucketed = true;
        for (int R : st.vecActive)
            for (int k = plan.vecRuleStart[static_cast<size_t>(R)]; k < plan.vecRuleStart[static_cast<size_t>(R) + 1]; ++k) {
                const std::pair<int, int>& cp = plan.vecRulePostings[static_cast<size_t>(k)];
                const size_t cc = static_cast<size_t>(cp.first);
                if (st.vecGatedStamp[cc] != st.stamp) {
                    st.vecGatedStamp[cc] = st.stamp;
                    st.vecGated[cc].clear();
                }
                st.vecGated[cc].push_back(cp.second);
            }
    }
    if (st.vecGatedStamp[c] != st.stamp) {
        // No rule gated here can match: the open postings alone.
        pBegin = pOpen;
        pEnd = pOpenEnd;
        return true;
    }
    std::vector<int>& list = st.vecList[c];
    // The merged list holds for the whole paragraph, so later tokens on the same slot reuse it.
    if (st.vecReadyStamp[c] != st.stamp) {
        st.vecReadyStamp[c] = st.stamp;
        std::vector<int>& gated = st.vecGated[c];
        std::sort(gated.begin(), gated.end());
        list.clear();
        std::merge(pOpen, pOpenEnd, gated.begin(), gated.end(), std::back_inserter(list));
    }
    pBegin = list.data();
    pEnd = list.data() + list.size();
    return true;
}

// True when gated rule R has no first-block word among the tokens from i - span to i, so trying it
// there is pointless. False means it must still be tried, which is also the answer for an ungated
// or out-of-range R.
bool CQOBAgent::OutOfReach(ProposalState& st, int R, int i)
{
    const ProposalPlan& plan = *m_pProposalPlan;
    if (R < 0 || static_cast<size_t>(R) >= plan.vecGatedSpan.size()) return false;
    const int nSpan = plan.vecGatedSpan[static_cast<size_t>(R)];
    if (nSpan < 0) return false;
    // Every token counts, inline tags too, as in the backward search.
    const size_t nWords = plan.vecWordStart.size() - 1;
    const int nTokens = static_cast<int>(m_vecScanResult.size());
    // Each token is noted once per paragraph, a later one overwriting an earlier one. If i falls
    // back below nNoted, the kept position may lie after i; that can only turn the answer to
    // false, which costs a try but loses no match.
    for (; st.nNoted <= i && st.nNoted < nTokens; ++st.nNoted) {
        const int id = m_vecScanResult[static_cast<size_t>(st.nNoted)].word_id;
        if (id < 0 || static_cast<size_t>(id) >= nWords) continue;
        for (int k = plan.vecWordStart[static_cast<size_t>(id)]; k < plan.vecWordStart[static_cast<size_t>(id) + 1]; ++k)
            st.vecRuleLast[static_cast<size_t>(plan.vecWordRules[static_cast<size_t>(k)])] = {st.stamp, st.nNoted};
    }
    const std::pair<unsigned int, int>& last = st.vecRuleLast[static_cast<size_t>(R)];
    const int nLowest = i > nSpan ? i - nSpan : 0;
    // With span 4 and i = 10 the lowest token is 6: a last word at 5 is out of reach, one at 6 is
    // not.
    return last.first != st.stamp || last.second < nLowest;
}
