/* A program that does nothing, linked statically: the cost of a bare process
   start, against which the shell's start is measured. */
int main(void) {
    return 0;
}
