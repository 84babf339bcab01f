/*
 * Formats decoder messages and delivers them. Each reporter holds allocation and printf-style
 * callbacks resolved by name through a lookup function, plus one text buffer per message kind.
 * Missing callbacks fall back to the C library allocator and a silent printer. report formats a
 * message form and its variadic arguments into the buffer for that kind and passes it to that
 * kind's callback. set_last_error formats into a per-thread buffer that belongs to no instance,
 * with format_form as the formatter shared by both paths.
 */
#include "input/CAACBaseReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Stands in for any printer the lookup does not supply, so report never calls through a null
// pointer.
int ignore_message(const char*, ...)
{
    return 0;
}

// Being thread_local, each thread reads back only the last error set on that same thread.
thread_local char last_error_text[CAACBaseReporter::kMessageSize];

// Indexed by object type 0 to 31; audio_object_type_name returns "Reserved" outside that range.
const char* const kObjectTypeNames[32] = {
    "Null", "AAC Main", "AAC LC", "AAC SSR", "AAC LTP", "SBR", "AAC Scalable", "TwinVQ",
    "CELP", "HVXC", "Reserved 10", "Reserved 11", "TTSI", "Main synthetic", "Wavetable synthesis",
    "General MIDI", "Algorithmic synthesis and audio FX", "ER AAC LC", "Reserved 18", "ER AAC LTP",
    "ER AAC scalable", "ER TwinVQ", "ER BSAC", "ER LD", "ER CELP", "ER HVXC", "ER HILN",
    "ER parametric", "SinuSoidal Coding", "Reserved 29", "Reserved 30", "Reserved 31"};

} // namespace

const char* audio_object_type_name(int object_type)
{
    if (object_type < 0 || object_type > 31) {
        return "Reserved";
    }
    return kObjectTypeNames[object_type];
}

CAACBaseReporter::CAACBaseReporter()
{
    // A null lookup gives std::malloc and std::free, and ignore_message for all three printers.
    resolve_callbacks(nullptr, allocate_, release_, err_printf_, wrn_printf_, inf_printf_);
    error_text_[0] = warning_text_[0] = info_text_[0] = '\0';
}

void CAACBaseReporter::resolve_callbacks(lookup_callback lookup, meliora_malloc_fn& allocate,
                                         meliora_free_fn& release, meliora_printf_fn& err,
                                         meliora_printf_fn& wrn, meliora_printf_fn& inf)
{
    allocate = nullptr;
    release = nullptr;
    if (lookup != nullptr) {
        allocate = reinterpret_cast<meliora_malloc_fn>(lookup("malloc"));
        release = reinterpret_cast<meliora_free_fn>(lookup("free"));
    }
    // Allocator and deallocator fall back as a pair, so a looked-up malloc is never combined with
    // std::free.
    if (allocate == nullptr || release == nullptr) {
        allocate = &std::malloc;
        release = &std::free;
    }
    // Each printer is resolved on its own; a name the lookup does not know silences only that
    // kind.
    auto message = [lookup](const char* name) {
        auto fn = lookup != nullptr ? reinterpret_cast<meliora_printf_fn>(lookup(name)) : nullptr;
        return fn != nullptr ? fn : &ignore_message;
    };
    err = message("err_printf");
    wrn = message("wrn_printf");
    inf = message("inf_printf");
}

void CAACBaseReporter::init_callbacks(lookup_callback lookup)
{
    resolve_callbacks(lookup, allocate_, release_, err_printf_, wrn_printf_, inf_printf_);
}

void CAACBaseReporter::format_form(char* buffer, int form, va_list args)
{
    // Zeroing first leaves an empty string for a form the switch does not handle.
    std::memset(buffer, 0, kMessageSize);
    switch (form) {
    case MSG_TEXT: {
        // A null text argument is formatted as an empty message.
        const char* text = va_arg(args, const char*);
        std::snprintf(buffer, kMessageSize, "%s", text != nullptr ? text : "");
        break;
    }
    case MSG_OBJECT_TYPE:
        std::snprintf(buffer, kMessageSize, "Audio object type is not supported (%s)",
                      audio_object_type_name(va_arg(args, int)));
        break;
    case MSG_SCALE_FACTOR:
        std::snprintf(buffer, kMessageSize, "Scale factor is out of range (%d)", va_arg(args, int));
        break;
    case MSG_SPECTRUM: {
        const int window = va_arg(args, int);
        const int band = va_arg(args, int);
        std::snprintf(buffer, kMessageSize, "Invalid spectrum coefficient - code word not found (win%d, sfb%d)",
                      window, band);
        break;
    }
    case MSG_LFE:
        std::snprintf(buffer, kMessageSize, "LFE constraints are not met (%s)", va_arg(args, const char*));
        break;
    case MSG_CHANNEL_LIMIT:
        std::snprintf(buffer, kMessageSize,
                      "Invalid channel config - number of channels shall not be greater than %d", va_arg(args, int));
        break;
    default:
        break;
    }
}

void CAACBaseReporter::report(MessageKind kind, int form, ...)
{
    // Any kind other than Error and Warning writes to the info buffer and goes to the info
    // printer.
    char* buffer = kind == MessageKind::Error ? error_text_ : kind == MessageKind::Warning ? warning_text_ : info_text_;
    va_list args;
    va_start(args, form);
    format_form(buffer, form, args);
    va_end(args);
    meliora_printf_fn sink = kind == MessageKind::Error ? err_printf_ : kind == MessageKind::Warning ? wrn_printf_ : inf_printf_;
    // The text goes as the format itself; escaping keeps a '%' in a name from being read as one.
    if (std::strchr(buffer, '%') != nullptr) {
        sink("%s", buffer);
    } else {
        sink(buffer);
    }
}

void CAACBaseReporter::set_last_error(int form, ...)
{
    va_list args;
    va_start(args, form);
    // Needs no instance, so code without a reporter can still leave a failure text for the caller.
    format_form(last_error_text, form, args);
    va_end(args);
}

const char* CAACBaseReporter::last_error()
{
    return last_error_text;
}

void CAACBaseReporter::clear_last_error()
{
    // Clearing the first character is enough, since last_error returns the buffer as a C string.
    last_error_text[0] = '\0';
}

const char* CAACBaseReporter::message(MessageKind kind) const
{
    // The text stays until the next report of the same kind overwrites it.
    return kind == MessageKind::Error ? error_text_ : kind == MessageKind::Warning ? warning_text_ : info_text_;
}
