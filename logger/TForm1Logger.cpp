// TForm1's logger link: the Hamlog button and applying a picked contact.
#include "app/TForm1.h"

void TForm1::Button4Click(QObject* /*Sender*/) {}

void TForm1::applyLoggedContact(TForm2& /*form*/) {}
