#pragma once
// Statutory reporting's part of the seventh data module: the kinds of the
// default-interest lists (Mkam_vid, in memory), which the tax-office forms
// window fills anew at every activation.

#include "data/memtable.h"

namespace kovra::statutory {

class Dm7Statutory {
public:
    Dm7Statutory();
    Dm7Statutory(const Dm7Statutory&) = delete;
    Dm7Statutory& operator=(const Dm7Statutory&) = delete;

    data::MemTable Mkam_vid;   // vid, vid_opis
    data::DataSource DMkam_vid{&Mkam_vid};

    // Empties Mkam_vid and gives it the six kinds: the penalty interest of
    // legal persons (+10 %) and of natural persons (+8 %), and kinds 3 to 6.
    void fillInterestKinds();
};

} // namespace kovra::statutory
