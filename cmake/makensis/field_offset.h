/* Read before every C++ source of the compiler. It sizes records that end in an array by
   FIELD_OFFSET(Type, Array[count]) with a count known only at run time. MinGW-w64 defines
   FIELD_OFFSET as GCC's __builtin_offsetof, which takes no such index in C++, so the
   macro is given the form Windows' own headers have. */
#include <windows.h>
#undef FIELD_OFFSET
#define FIELD_OFFSET(Type, Field) ((LONG)(LONG_PTR) & (((Type *)0)->Field))
