/*
 * Resource ids print as a quoted name or a plain number; modules lacking a handle use the
 * executable's.
 */
#include <owl/module.h>

TModule* Module = 0;

std::string TResId::ToString() const {
    if (Name)
        return "\"" + std::string(Name) + "\"";
    return std::to_string(Num);
}

TModule::TModule(const char* name, HINSTANCE hInstance)
    : HInstance(hInstance ? hInstance : ::GetModuleHandleA(0)), Name(name ? name : "") {}

TModule::~TModule() = default;
