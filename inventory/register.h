#pragma once
// Registers the inventory's components and the item-record asset (whose loading puts back what
// the player had from stored settings).
void RegisterInventoryTypes();
