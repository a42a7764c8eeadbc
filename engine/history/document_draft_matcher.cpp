/*
 * Keeps the installed matcher in one file-level pointer. install replaces it, and installing null
 * clears it.
 */
#include "engine/history/document_draft_matcher.h"

namespace {
DocumentDraftMatcher* s_matcher = nullptr;
}

DocumentDraftMatcher* DocumentDraftMatcher::instance() {
    return s_matcher;
}

void DocumentDraftMatcher::install(DocumentDraftMatcher* matcher) {
    s_matcher = matcher;
}
