#include "startup/options.h"

#include <algorithm>
#include <array>
#include <functional>

namespace startup {
namespace {

enum class Value { None, Required, Optional };

struct OptionSpec {
    std::string_view name; // without the leading "--"
    Value value;
    std::string_view value_name; // shown in the help: "--window[=WxH]"
    std::string_view help;
    std::function<bool(Options&, std::string_view value, std::string& error)> apply;
};

const std::vector<OptionSpec>& option_table() {
    static const std::vector<OptionSpec> table = {
        {"help", Value::None, "", "show this help and exit",
         [](Options& o, std::string_view, std::string&) { return o.help = true; }},
        {"version", Value::None, "", "show the version and exit",
         [](Options& o, std::string_view, std::string&) { return o.version = true; }},
    };
    return table;
}

std::string spelled(const OptionSpec& spec) {
    std::string s = "--" + std::string(spec.name);
    if (spec.value == Value::Required)
        s += "=" + std::string(spec.value_name);
    else if (spec.value == Value::Optional)
        s += "[=" + std::string(spec.value_name) + "]";
    return s;
}

} // namespace

ParseResult parse_options(const std::vector<std::string_view>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "-h")
            return parse_options({"--help"});
        if (arg.substr(0, 2) != "--" || arg.size() == 2)
            return {std::nullopt, "unexpected argument '" + std::string(arg) + "'"};
        const std::string_view body = arg.substr(2);
        const std::size_t eq = body.find('=');
        const std::string_view name = body.substr(0, eq);
        const auto& table = option_table();
        const auto spec = std::find_if(table.begin(), table.end(),
                                       [&](const OptionSpec& s) { return s.name == name; });
        if (spec == table.end())
            return {std::nullopt, "unknown option '--" + std::string(name) + "'"};
        std::string_view value;
        const bool has_value = eq != std::string_view::npos;
        if (has_value)
            value = body.substr(eq + 1);
        if (spec->value == Value::None && has_value)
            return {std::nullopt, "option '--" + std::string(name) + "' takes no value"};
        if (spec->value == Value::Required && !has_value) {
            if (i + 1 >= args.size())
                return {std::nullopt, "option '--" + std::string(name) + "' needs a value (" +
                                          spelled(*spec) + ")"};
            value = args[++i];
        }
        std::string error;
        if (!spec->apply(options, value, error))
            return {std::nullopt, "--" + std::string(name) + ": " + error};
    }
    return {options, {}};
}

std::string help_text(const ProgramInfo& program) {
    std::string text = std::string(program.name) + ": " + std::string(program.summary) + ".\n\n";
    text += "Usage: " + std::string(program.name) + " [OPTION]...\n";
    text += "Ends with " + std::string(program.ends) + ", or Alt+F4.\n\nOptions:\n";
    std::size_t width = 0;
    for (const OptionSpec& spec : option_table())
        width = std::max(width, spelled(spec).size());
    for (const OptionSpec& spec : option_table()) {
        const std::string left = spelled(spec);
        text +=
            "  " + left + std::string(width - left.size() + 2, ' ') + std::string(spec.help) + "\n";
    }
    return text;
}

std::string version_text(const ProgramInfo& program) {
    return std::string(program.name) + " (Starfall) " STARFALL_VERSION "\n";
}

} // namespace startup
