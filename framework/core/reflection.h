#pragma once
// Run-time class information of our own classes, in four headers by job:
//   reflected_values.h  type kinds, enumeration types and the value types of
//                       published properties (Set, TDateTime, ShortStr, MethodRef)
//   class_info.h        class and property information, Object and As<T>
//   object_handles.h    object handles and WeakRef
//   class_builder.h     the property-table builder, LHP_CLASS and LHP_DEFINE_CLASS
// This header gives all four, for code that declares or reflects classes;
// include one of them alone where that is all a file needs.

#include "framework/core/class_builder.h"
#include "framework/core/class_info.h"
#include "framework/core/object_handles.h"
#include "framework/core/reflected_values.h"
