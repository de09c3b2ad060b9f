#pragma once
// The C++20 coroutine names, wherever the standard library keeps them. The browser build's C++
// library predates <coroutine> and ships the same machinery as <experimental/coroutine>; its
// compiler accepts either, so the experimental names are made visible under std and every other
// file includes this header instead of <coroutine>.

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {  // NOLINT(cert-dcl58-cpp): the names are the standard's own, under their standard spelling
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
