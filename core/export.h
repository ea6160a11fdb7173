// What the library exports: ORVIX_API for the application's interface, ORVIX_INTERNAL_API for
// pieces exported only for the library's own tests.
#pragma once

#ifdef ORVIX_BUILD
#define ORVIX_API __declspec(dllexport)
#define ORVIX_INTERNAL_API __declspec(dllexport)
#else
#define ORVIX_API __declspec(dllimport)
#define ORVIX_INTERNAL_API __declspec(dllimport)
#endif
