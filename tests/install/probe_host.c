/* Calls the test-only library through its installed header; prints its
   version and whether the installed data folder is complete. */
#include <stdio.h>

#include <QVText/QVProbe.h>

int main(void)
{
    int nData = QVProbe_HasData(QV_INIT_DIR);
    printf("QVProbe %s data=%d\n", QVProbe_Version(), nData);
    return nData == 1 ? 0 : 1;
}
