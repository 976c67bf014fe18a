#pragma once
// A subsystem joins the program as a module: it creates its windows, each at
// its place in the program's creation order, and once every window exists
// it installs its module buttons, menu items and activation steps. The
// program keeps only the ordered list of modules (src/app/modules.cpp).

#include "ui/form.h"

#include <functional>
#include <vector>

namespace kovra::shell {

class TGlaven0;

// The program's windows and data modules in creation order. A place is the
// position in the program's order (Glaven0 0, DM1 1, F_conn2 2, ... f_log 96);
// each is created when every lower place has been.
class FormList {
public:
    using Create = std::function<void(ui::FormOwner&)>;

    void add(int place, Create create);
    // A window of class T in its global instance, named, made from the
    // parts it works on (each must outlive the program's forms).
    template <class T, class... Parts>
    void add(int place, T*& global, const char* name, Parts&... parts)
    {
        add(place, [&global, name, &parts...](ui::FormOwner& owner) { owner.create(global, name, parts...); });
    }
    // Creates everything in place order; equal places keep the order added.
    void createAll(ui::FormOwner& owner);

private:
    struct Item {
        int place;
        Create create;
    };
    std::vector<Item> m_items;
};

class Module {
public:
    virtual ~Module() = default;
    // The module's windows, each at its place.
    virtual void declareForms(FormList& forms) = 0;
    // Buttons, menu items and activation steps, once every form exists.
    virtual void install(TGlaven0& main) = 0;
};

} // namespace kovra::shell
