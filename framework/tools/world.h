#pragma once
// The world: the root object of a program that uses the framework. It holds
// the class registry ("ObjectClasses"), the system register, the object
// model in which the program's main objects are found by name, and the main
// tool that takes framework messages without a receiver. Installed as the
// process-wide world (SetWorld), it dispatches the framework messages.
//
// The class registry lives as long as the process: the world shows it among
// its children but never frees it.

#include <cstdint>
#include <exception>
#include <string>

#include "framework/core/element.h"
#include "framework/core/message_queue.h"

namespace lhp {

class TTechnology;
class TSystemRegister;
class TGremoClasses;

class TObjectModel : public TOwnerEntity {
  LHP_CLASS(TObjectModel, TOwnerEntity)
};

// Application settings the world publishes; a program with a display
// applies them to its application object.
struct ApplicationSettings {
  std::string helpFile;
  std::string hint;
  bool showHint = true;
  std::int32_t hintColor = static_cast<std::int32_t>(0x80000018);  // clInfoBk
  std::int32_t hintPause = 500;
  std::string title;
};

class TWorld : public TEntity {
  LHP_CLASS(TWorld, TEntity)
 public:
  TWorld();
  ~TWorld() override;

  // Hook called when MainTool is read while none is set.
  virtual void CreateMainTool() {}
  // Takes only message number 1024: hands the framework message to its
  // receiver, or to the main tool when it has none, then destroys the
  // message that the record still holds.
  virtual void DispatchMessage(QueuedMessage& queued, bool& handled);
  // "World Level Error :" followed by the error's message.
  virtual void ShowError(Object* sender, const std::exception& error);

  TTechnology* MainTool();
  void SetMainTool(TTechnology* tool);
  TSystemRegister* SystemRegister();
  void SetSystemRegister(TSystemRegister* r);
  TObjectModel* ObjectModel();
  void SetObjectModel(TObjectModel* m);
  TGremoClasses* ObjectClasses();

  std::string ApplicExeName() const;
  // The executable's directory, ending with the directory separator.
  std::string ApplicDir() const;
  ApplicationSettings Application;

  void FreeAll() override;

 private:
  template <class T>
  void replace(WeakRef<T>& field, T* e);
  WeakRef<TTechnology> mainTool_;
  WeakRef<TSystemRegister> systemRegister_;
  WeakRef<TObjectModel> objectModel_;
  TGremoClasses* registry_ = nullptr;
};

// The process-wide world; nil in a program without one. Installing a world
// makes it the dispatcher of framework messages; a world that dies uninstalls
// itself.
TWorld* World();
void SetWorld(TWorld* world);
// The element last written to a world's TestElement (no operation reads it).
TOwnerElement* WorldTestElement();

// Registers TWorld and TObjectModel.
void RegisterWorldClasses();

}  // namespace lhp
