// Being built.
import { buildFrame } from '../shared/page_frame';
buildFrame({ statusSegments: ['counts'] });
