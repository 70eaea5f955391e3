#ifndef QV_MORVALE_SEGMENTERCALL_H
#define QV_MORVALE_SEGMENTERCALL_H

// Calls in flight. Every call of the interface enters before it reads any
// table and leaves when it is done; the stop closes the way in and waits for
// every call that got in, so that a call that has started finishes on live
// tables and a call that comes later answers as before start-up.

// One call for one scope; false when the segmenter is not active. A call
// made from inside another call on the same thread rides on the outer one.
class CSegmenterCall {
public:
    CSegmenterCall();
    ~CSegmenterCall();
    CSegmenterCall(const CSegmenterCall&) = delete;
    CSegmenterCall& operator=(const CSegmenterCall&) = delete;
    explicit operator bool() const { return m_bIn; }

private:
    bool m_bIn = false;
};

// Whether the calling thread may use the tables: it is inside a call (which
// a stop waits for), or the segmenter is active.
bool SegmenterTablesLive();

// The stop's half: with g_bActive cleared already, returns once every call
// that entered has left (bar the caller's own, when it stops from inside a
// call).
void WaitForCallsInFlight();

#endif
