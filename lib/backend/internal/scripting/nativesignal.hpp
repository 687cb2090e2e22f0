#pragma once

// Signals of the script objects that only native code connects to.
//
// The script engine offers a script every public method of a script object's meta-object,
// signals included, and calls it with arguments converted by its own rules: a signal that
// carries pointers would be emitted with null ones, and one that carries variants would
// convert a deep or cyclic value by a recursion without bound. The engine leaves out the
// methods that the meta-object marks private, so these signals are marked private there
// while they stay public members for the connections made by member pointer.
//
// ZORV_NATIVE_SIGNAL takes the arguments of W_SIGNAL and must be placed where W_SIGNAL
// would be, in a public section (which it leaves public).

#include <wobjectdefs.h>

// W_SIGNAL, but with the helper by which verdigris detects the access of the method
// declared private, so that the meta-object marks the signal private.
#define ZORV_NATIVE_SIGNAL(...) W_MACRO_MSVC_EXPAND(ZORV_NATIVE_SIGNAL2(__VA_ARGS__, 0))
#define ZORV_NATIVE_SIGNAL2(NAME, ...)                                                                                 \
    {                                                                                                                  \
        using w_SignalType = decltype(W_OVERLOAD_RESOLVE(__VA_ARGS__)(&W_ThisType::NAME));                             \
        return w_internal::SignalImplementation<w_SignalType, W_MACRO_CONCAT(w_signalIndex_##NAME, __LINE__)>{this}(  \
            W_OVERLOAD_REMOVE(__VA_ARGS__));                                                                           \
    }                                                                                                                  \
    static constexpr int W_MACRO_CONCAT(w_signalIndex_##NAME, __LINE__) =                                              \
        w_internal::stateCount<__COUNTER__, w_internal::SignalStateTag, W_ThisType **>;                                \
    friend constexpr auto w_state(w_internal::Index<W_MACRO_CONCAT(w_signalIndex_##NAME, __LINE__)>,                 \
                                  w_internal::SignalStateTag, W_ThisType **)                                           \
        W_RETURN(w_internal::makeMetaSignalInfo(W_OVERLOAD_RESOLVE(__VA_ARGS__)(&W_ThisType::NAME),                    \
                                                w_internal::viewLiteral(#NAME),                                        \
                                                W_INTEGRAL_CONSTANT_HELPER(NAME, __VA_ARGS__)(),                       \
                                                W_PARAM_TOSTRING(W_OVERLOAD_TYPES(__VA_ARGS__)),                       \
                                                W_PARAM_TOSTRING(W_OVERLOAD_REMOVE(__VA_ARGS__))))                     \
private:                                                                                                               \
    static inline void w_GetAccessSpecifierHelper(W_INTEGRAL_CONSTANT_HELPER(NAME, __VA_ARGS__)) {}                    \
                                                                                                                       \
public:
