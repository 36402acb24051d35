#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <math.h>
#include "kav3lib.h"
#include "kavmacros.h"
#define HEAPSIZE 104857600
#define BVBFLE32 5120
#define IVBFLE 163840
#define EVBFLE 163840
#define CVBFLE 163840
#define minn -7.237005577332262e75
#define QDCT 1e-13
#define QDRL 16807
#define QDPP 7
   int c2[2];
   int  lf1= 0x80000000;
   int  ivbf[IVBFLE];
   double evbf[EVBFLE];
   int  bvbf[BVBFLE32];
   char cvbf[CVBFLE];
   int  bvbfcap= BVBFLE32*32, ivbfcap= IVBFLE;
   int  evbfcap= EVBFLE, cvbfcap= CVBFLE;
   int  r0, r1, r2, r8, t, n, i, j, new_v, time1, time2, th;
   int  w0, w1, w2, w3, w4, w5, w6, u0, u1, u2, u3, u4, u5, u6;
   int  q0, q1, q2, q3, q4, q5, q6, v0, v1, v2, v3, c6;
   int  l0, l1, l2, l3, l4, l5, l6, m0, m1, m2, m3, m4, m5, m6;
   int  sw, si, s0, s1, s2, s3, s4, s5, s6, freti;
   double d, fretf, epsln;
   char fretc;
   int  r15= HEAPSIZE;
   int  rseed= QDRL, initf;
   unsigned int tl,ttl,wa,wb;
   unsigned int * twp;
   int * v4= bvbf;
   char * v7= cvbf;
   int * fretip, * v5= ivbf;
   double * fretfp, * v6= evbf;
   char * fretcp, * lop, * rop, * cad0, * heap;
   int lshp[8], rshp[8], cad[50], dl[7], tdl[7], vdl[7];
   int * p0, * p1, * lo0, * lo1, * ro0,* ro1,* t0,* t1,* p10,* p11,*p12;
   int * lo13, * lo10,* ro13, * ro10, * lo11, * ro11,* lo12,* ro12;
   int * id0, * id1, * id2, * id3, * id4, * id5, * id6;
   double * p2,* t2,* lo2,* ro2,* p20,* p21,* p22,* lo24,* ro24,* lo25;
  double * lo20,* ro20,* lo21,* ro21,* lo22,* ro22,* lo23,* ro23,* ro25;
   char *ro30, * p3, *t3, * lo3, * ro3, *pTarg, *pSrc, *pBuff0, *pBuff1;
   STOFM2 v18 = {0};
   STOFM3 v19 = {0};
   STOFM2 v20 = {0};
   STOFM3 v21 = {0};
   STOFM2 v22 = {0};
   STOFM3 v23 = {0};
void FOO      (void);
int main(int argc, char * argv[])
 {char * lparm, * rparm;
  char  ltype, rtype;
  int lleng= 1;
  FILE *fpl, *fpr, *fopen();
  extern int apl_sec();
  initf= 1;
  heap=(char*)amalloc(HEAPSIZE);
  v5=(int*)amalloc(655360); v6=(double*)amalloc(1310720);
 {while (--argc > 0)
  if (argc>0) {lparm = *argv;}
  else rparm = *argv;}
  time1 = apl_sec();
  FOO      ();
  time2 = apl_sec();
  printf("\n execution time in ms %d\n",time2-time1);
   free(heap); free(v5); free(v6); exit(0);}
/*              CODE SEGMENT FOR FUNCTION MAIN          */
void MAIN     ()
  { char v8, v11;
   int oldr15, v9, v12, v13, v17;
   double v10, v14, v15, v16;
   int r0, r1, r2, r8, t, n, i, j, w0, w1, w2, w3, w4, w5, w6, u0, u1, \
u2, u3, u4, u5, u6, q0, q1, q2, q3, q4, q5, q6, v0, v1, v2, v3, l0, l1,\
 l2, l3, l4, l5, l6, m0, m1, m2, m3, m4, m5, m6, sw, si, s0, s1, s2, s3\
, s4, s5, s6;
   double d, epsln;
   v18.maxl= -1; v19.maxl= -1; v20.maxl= -1;
   v21.maxl= -1; v22.maxl= -1; v23.maxl= -1;
new_v=0;
lj1:
/******************   LINE 1   ******************/
  goto lj0;
lj0:;
    }
