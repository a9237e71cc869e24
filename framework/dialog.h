// Dialog: a dialog box that the dialog manager builds from a template in
// the executable's resources. The object's instance procedure is the dialog
// procedure; template controls are bound to child objects by id when the
// dialog initialises. OK ends a modal run with 1 and Cancel with 2.
#pragma once

#include "framework/window_object.h"

// DialogBoxParamA's end code when the dialog could not be created.
constexpr INT_PTR kNotShown = -1;

class Dialog : public WindowObject {
 public:
  // `templateName` is a resource number (MAKEINTRESOURCEA) or a name, of
  // which the dialog keeps a copy.
  Dialog(WindowObject* parent, const char* templateName);

  void HandleDefault(Message& message) override;
  void Dispatch(Message& message) override;
  void HandleChildNotice(Message& message, int id) override;
  // Modeless creation.
  bool CreateHandle() override;
  void HandleCloseMsg(Message& message) override;
  void HandleQueryEndSessionMsg(Message& message) override;

  // Operations Dialog appends.
  virtual void HandleInitDialogMsg(Message& message);
  virtual void HandleOk(Message& message);
  virtual void HandleCancel(Message& message);

  // Runs the dialog modally: the code given to EndModal, or kNotShown when
  // the dialog could not be created. While it runs, the dialog and its
  // owners refuse to close.
  INT_PTR RunModal();
  void EndModal(INT_PTR code);

  bool IsModal() const { return isModal; }
  const char* TemplateName() const { return templateName; }

 protected:
  ~Dialog() override;

  const char* templateName = nullptr;  // owned when it is a name
  LPARAM initParam = 0;
  bool isModal = false;

 private:
  HWND ParentHandle() const;
};
