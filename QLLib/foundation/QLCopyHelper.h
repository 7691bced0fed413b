#pragma once
// A process-wide clipboard of the layered data models: clones of whole objects,
// at most one per key (copyGroupId for copy clipboards, dimensionalCopyId for
// layer clipboards). The clipboard owns its clones. Shared by every plug-in
// instance of the process, without a lock: used from the user-interface thread.
#include <vector>

#include "QLLib/foundation/QLInitInterface.h"

class QLCopyHelper {
public:
    enum Keying { kByCopyGroup, kByDimensionalCopy };

    explicit QLCopyHelper(Keying keying = kByCopyGroup) : keying_(keying) {}
    virtual ~QLCopyHelper();
    QLCopyHelper(const QLCopyHelper&) = delete;
    QLCopyHelper& operator=(const QLCopyHelper&) = delete;

    // Stores clone under its key, deleting the clone stored before under the same key.
    // A clone whose key is -1 is not stored (and is deleted).
    void put(QLInitInterface* clone);
    // The clone stored under key, or null.
    QLInitInterface* find(int key) const;
    void clear();

    std::vector<QLInitInterface*> clones;

private:
    int keyOf(const QLInitInterface* c) const { return keying_ == kByCopyGroup ? c->copyGroupId : c->dimensionalCopyId; }
    Keying keying_;
};

// The clipboards of the step tables, button lines and list lines.
extern QLCopyHelper& s_tableDimensionalCopyHelper;
extern QLCopyHelper& s_tableCopyHelper;
extern QLCopyHelper& s_btnlineDimensionalCopyHelper;
extern QLCopyHelper& s_btnlinetableCopyHelper;
extern QLCopyHelper& s_listlineDimensionalCopyHelper;
extern QLCopyHelper& s_listlinetableCopyHelper;
// The clipboards of the zone handlers, data matrices and glide tables.
extern QLCopyHelper& s_QLZoneHandlerDimensionalCopyHelper;
extern QLCopyHelper& s_datamatrixDimensionalCopyHelper;
extern QLCopyHelper& s_datamatrixCopyHelper;
extern QLCopyHelper& s_glidetableDimensionalCopyHelper;
extern QLCopyHelper& s_glidetabletableCopyHelper;
