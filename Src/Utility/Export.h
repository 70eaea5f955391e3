#ifndef QV_UTILITY_EXPORT_H
#define QV_UTILITY_EXPORT_H

// Marks a function of a deliverable's flat C interface. Everything else is
// built with hidden visibility and never leaves the library.
#define QV_EXPORT extern "C" __attribute__((visibility("default")))
// Marks a C++ class that a deliverable exports whole (its members, vtable and
// type information); its sources must be compiled into the deliverable itself.
#define QV_EXPORT_CLASS __attribute__((visibility("default")))

#endif
