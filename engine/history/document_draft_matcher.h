#pragma once

#include <QString>

// Decides which draft folder receives an imported ".zov" document: the draft
// store lives above this library, so the engine runtime installs its matcher
// here at start-up and the package reader asks it.
class DocumentDraftMatcher {
public:
    virtual ~DocumentDraftMatcher() = default;
    // The data folder of the draft that takes the document saved under
    // `saveKey` and opened from `documentPath` (an existing draft or a new
    // one); empty when there is none.
    virtual QString matchDraftForFile(const QString& saveKey, const QString& documentPath) = 0;

    // The process-wide matcher (not owned); null until one is installed.
    static DocumentDraftMatcher* instance();
    static void install(DocumentDraftMatcher* matcher);
};
