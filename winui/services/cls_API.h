// The API root API: the class library's wrappers over the system's services, in six parts
// made on first use; each part's accessor is defined beside its part's class.
#pragma once

namespace vix {

class cls_APIFile;
class cls_APIFolder;
class cls_APISystem;
class cls_APIGUI;
class cls_APILink;
class cls_APIDraw;

class cls_API {
 public:
  cls_APIFile& FILE();
  cls_APIFolder& FOLDER();
  cls_APISystem& SYSTEM();
  cls_APIGUI& GUI();
  cls_APILink& LINK();
  cls_APIDraw& DRAW();
};

// The global root, created on first use.
cls_API& API();

}  // namespace vix
