#pragma once
// TStackedPageHelper: the host's record of one registered page.

#include <cstdint>
#include <memory>

class TStackedDialog;
class TStackedPage;

struct TStackedPageHelper {
    bool created = false;
    // The visible page; after an activation at most one record has it set.
    bool active = false;
    uint32_t id = 0;               // the page's template id, which is also its page id
    TStackedPage* page = nullptr;  // a child of the host, deleted by the host's destruction
    TStackedDialog* host = nullptr;
};
