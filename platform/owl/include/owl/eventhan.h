#pragma once
// Response tables: a class lists the messages it handles and the member that handles each.
//
//   class TMyWindow : public TFrameWindow {
//       ...
//       void EvTimer(uint timerId);
//       DECLARE_RESPONSE_TABLE(TMyWindow);
//   };
//   DEFINE_RESPONSE_TABLE1(TMyWindow, TFrameWindow)
//     EV_WM_TIMER,
//   END_RESPONSE_TABLE;
//
// DECLARE_RESPONSE_TABLE declares the class's table and its Find, which searches the table and
// then the base's Find. Each entry pairs a message (and command id) with a dispatcher that casts
// the object back to the class, cracks wParam and lParam and calls the member.

#include <owl/defs.h>

struct TGenericTableEntry {
    uint Msg;
    uint Id; // the command id of WM_COMMAND entries, else 0
};

template <class T> struct TResponseTableEntry : TGenericTableEntry {
    LRESULT (*Dispatcher)(T& object, WPARAM wParam, LPARAM lParam);
};

class TEventHandler {
  public:
    class TEventInfo {
      public:
        TEventInfo(uint msg, uint id = 0) : Msg(msg), Id(id) {}
        const uint Msg;
        const uint Id;
        // Filled in by Find: the entry found and the object whose table holds it.
        const TGenericTableEntry* Entry = 0;
        void* Object = 0;
        LRESULT (*Invoke)(void* object, const TGenericTableEntry& entry, WPARAM, LPARAM) = 0;
    };
    // Decides whether an entry answers an event; the default compares Msg and Id.
    typedef bool (*TEqualOperator)(const TGenericTableEntry& entry, TEventInfo& eventInfo);

    virtual ~TEventHandler() = default;

    // Looks the event up; 1 (with eventInfo filled in) when an entry answers it, else 0.
    virtual int Find(TEventInfo& eventInfo, TEqualOperator equal = 0);
    // Calls the entry that Find found.
    LRESULT Dispatch(TEventInfo& eventInfo, WPARAM wParam, LPARAM lParam);

  protected:
    template <class T>
    static int SearchEntries(T* object, const TResponseTableEntry<T>* entries,
                             TEventInfo& eventInfo, TEqualOperator equal) {
        for (const TResponseTableEntry<T>* entry = entries; entry->Dispatcher; ++entry) {
            bool match = equal ? equal(*entry, eventInfo)
                               : entry->Msg == eventInfo.Msg && entry->Id == eventInfo.Id;
            if (match) {
                eventInfo.Entry = entry;
                eventInfo.Object = object;
                eventInfo.Invoke = &InvokeEntry<T>;
                return 1;
            }
        }
        return 0;
    }

  private:
    template <class T>
    static LRESULT InvokeEntry(void* object, const TGenericTableEntry& entry, WPARAM wParam,
                               LPARAM lParam) {
        return static_cast<const TResponseTableEntry<T>&>(entry).Dispatcher(
            *static_cast<T*>(object), wParam, lParam);
    }
};

typedef TEventHandler::TEventInfo TEventInfo;

#define DECLARE_RESPONSE_TABLE(cls)                                                                \
  private:                                                                                         \
    typedef cls TMyClass;                                                                          \
    static const ::TResponseTableEntry<cls> ResponseTableEntries[];                                \
                                                                                                   \
  public:                                                                                          \
    int Find(TEventInfo& eventInfo, TEqualOperator equal = 0)

#define OWL_RESPONSE_TABLE_FIND(cls, searchBases)                                                  \
    int cls::Find(TEventInfo& eventInfo, TEqualOperator equal) {                                   \
        return SearchEntries<cls>(this, ResponseTableEntries, eventInfo, equal) || searchBases;    \
    }                                                                                              \
    const ::TResponseTableEntry<cls> cls::ResponseTableEntries[] = {

#define DEFINE_RESPONSE_TABLE(cls) OWL_RESPONSE_TABLE_FIND(cls, false)
#define DEFINE_RESPONSE_TABLE1(cls, base) OWL_RESPONSE_TABLE_FIND(cls, base::Find(eventInfo, equal))
#define DEFINE_RESPONSE_TABLE2(cls, base1, base2)                                                  \
    OWL_RESPONSE_TABLE_FIND(cls, base1::Find(eventInfo, equal) || base2::Find(eventInfo, equal))

// clang-format off
#define END_RESPONSE_TABLE {{0, 0}, 0}}
// clang-format on
