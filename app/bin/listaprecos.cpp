// The price list: builds the shop's price list and shows it in a preview
// window, from which it is printed or saved. No arguments, no settings.

#include "app/ListaPrecosProgram.h"

int main(int argc, char** argv)
{
    return relata::RunListaPrecos(argc, argv);
}
